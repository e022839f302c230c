#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace test {

/// A self-signed certificate for 127.0.0.1 and its key, made once per test process with the
/// openssl tool in a temporary folder; IsMade() is false when the tool is missing.
class TestCertificate {
public:
    static const TestCertificate& Get() {
        static const TestCertificate certificate;
        return certificate;
    }

    [[nodiscard]] bool IsMade() const { return isMade; }
    [[nodiscard]] std::string CertFile() const { return (folder / "cert.pem").string(); }
    [[nodiscard]] std::string KeyFile() const { return (folder / "key.pem").string(); }

private:
    TestCertificate() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-certificate-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        folder = pattern;
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
            KeyFile() + "' -out '" + CertFile() + "' >/dev/null 2>&1";
        isMade = std::system(command.c_str()) == 0;
    }
    ~TestCertificate() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    bool isMade = false;
};

}  // namespace test
