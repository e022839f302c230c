/*
 * Feeds repeated warnings with hand-made times and checks the lines that reach the sink. The first
 * warning of a kind and source is written in full, later ones within its second are only counted,
 * and Flush or a later Warn writes the count.
 */
#include "engine/log/RepeatedWarnings.hpp"

#include <gtest/gtest.h>

using engine::log::CaptureSink;
using engine::log::RepeatedWarnings;

TEST(RepeatedWarnings, AFloodFromOneSourceBecomesOneLineAndOneSummaryASecond) {
    CaptureSink sink;
    RepeatedWarnings warnings("net");
    for (int i = 0; i < 10000; ++i) {
        // The times run from 0.5 to just under 0.6, all inside the second that the first warning
        // opens and that ends at 1.5.
        warnings.Warn(0.5 + i * 0.00001, "not authenticated", "connection=7", "dropped message {} from connection=7",
                      i);
    }
    warnings.Flush(1.2);
    EXPECT_EQ(sink.Lines().size(), 1u) << "nothing is summarised before its second is over";
    warnings.Flush(1.5);
    ASSERT_EQ(sink.Lines().size(), 2u);
    EXPECT_EQ(sink.Lines()[0].text, "dropped message 0 from connection=7");
    EXPECT_EQ(sink.Lines()[1].text, "9999 more like this in 1 s: not authenticated source=connection=7");
    EXPECT_EQ(sink.Lines()[1].level, engine::log::Level::Warning);

    // Nothing was held back since the summary, so this adds no line.
    warnings.Flush(9.0);
    warnings.Warn(9.0, "not authenticated", "connection=7", "again");
    EXPECT_EQ(sink.Lines().size(), 3u) << "a later burst starts with a full line again";
    EXPECT_EQ(sink.Lines()[2].text, "again");
}

TEST(RepeatedWarnings, KindsAndSourcesAreCountedApart) {
    CaptureSink sink;
    RepeatedWarnings warnings("net");
    warnings.Warn(0.0, "no handler", "connection=1", "a");
    warnings.Warn(0.1, "no handler", "connection=2", "b");
    warnings.Warn(0.2, "malformed", "connection=1", "c");
    warnings.Warn(0.3, "no handler", "connection=1", "d");
    // The second that began at 0.0 is over, so this call first writes the summary for "d", then
    // its own line.
    warnings.Warn(1.4, "no handler", "connection=1", "e");
    warnings.Flush(5.0);
    std::vector<std::string> texts;
    for (const auto& line : sink.Lines()) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "1 more like this in 1 s: no handler source=connection=1",
                                               "e"}));
}
