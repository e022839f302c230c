#pragma once

#include <string>

namespace game::dto {

/// Body of a player report (capitalised keys).
struct ReportBody {
    std::string Name;
    std::string Reason;
    std::string Context;

    template <class V>
    void Fields(V& v) {
        v("Name", Name);
        v("Reason", Reason);
        v("Context", Context);
    }
};

}  // namespace game::dto
