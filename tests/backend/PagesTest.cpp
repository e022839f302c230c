/*
 * Exercises what the backend offers besides its JSON endpoints: static pages, the registration
 * form, file downloads and HTTPS. Most tests ask a BackendFixture through BackendClient or
 * PostRegisterForm, while the HTTPS test creates and starts a backend::Server itself. The download
 * files and the certificate are written to disk before the request or server that reads them.
 */
#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

namespace {

using test::BackendClient;
using test::BackendFixture;
using test::PostRegisterForm;

// Binary mode keeps the bytes as given, so the bodies can be compared exactly. The stream closes
// on return, which puts the whole text on disk before a request asks for it.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

TEST(BackendPages, ServesTheThreeStaticPages) {
    BackendFixture backend;
    BackendClient client(backend);
    for (const char* page : {"/register.html", "/terms.html", "/privacy.html"}) {
        auto request = client.Get(page);
        EXPECT_EQ(request->Status(), 200) << page;
        EXPECT_NE(request->Body().find("<html"), std::string::npos) << page;
    }
    EXPECT_NE(client.Get("/register.html")->Body().find("action=\"/auth/register\""), std::string::npos);
}

TEST(BackendPages, RegisterFormCreatesAnAccountAndEscapesWhatItShows) {
    BackendFixture backend;
    BackendClient client(backend);
    auto created =
        PostRegisterForm(backend, "username=%3Cb%3EMia%3C%2Fb%3E&password=correct+horse&password2=correct+horse");
    ASSERT_EQ(created.status, 200) << created.body;
    EXPECT_NE(created.body.find("&lt;b&gt;Mia&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(created.body.find("<b>Mia"), std::string::npos);
    // The login uses the raw name and gets it back raw: escaping belongs to the page that shows
    // the name, not to what is stored.
    auto login = client.Login("<b>Mia</b>", "correct horse");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->playerName, "<b>Mia</b>");

    // The same name in capitals counts as taken. The forms after it break one rule at a time:
    // passwords that differ, a password of five characters, a name of two, and a name with a
    // control character.
    EXPECT_EQ(PostRegisterForm(backend, "username=%3Cb%3EMIA%3C%2Fb%3E&password=correct+horse&password2=correct+horse")
                  .status,
              400);
    EXPECT_EQ(PostRegisterForm(backend, "username=Ona&password=correct+horse&password2=other+horse").status, 400);
    EXPECT_EQ(PostRegisterForm(backend, "username=Ona&password=short&password2=short").status, 400);
    EXPECT_EQ(PostRegisterForm(backend, "username=On&password=correct+horse&password2=correct+horse").status, 400);
    EXPECT_EQ(PostRegisterForm(backend, "username=%01Ona&password=correct+horse&password2=correct+horse").status, 400);
}

TEST(BackendPages, DownloadsServeFilesOfTheFolderOnly) {
    test::BackendFixtureDef def;
    def.hasDownloads = true;
    BackendFixture backend(def);
    WriteFile(backend.DownloadsFolder() / "android_latest.txt", "1.4.2\n");
    WriteFile(backend.DownloadsFolder() / "ios_latest.txt", "1.4.0");
    // Large enough that the size check below would notice a body that was cut short.
    WriteFile(backend.DownloadsFolder() / "Quorvane.apk", std::string(200000, 'a'));
    // Lies outside the downloads folder, and the link made next points to it from inside, so a
    // check of the path text alone would not be enough to keep it back.
    WriteFile(backend.Folder() / "secret.txt", "secret");
    std::filesystem::create_symlink(backend.Folder() / "secret.txt", backend.DownloadsFolder() / "link.txt");
    BackendClient client(backend);
    EXPECT_EQ(client.Get("/downloads/android_latest.txt")->Body(), "1.4.2\n");
    EXPECT_EQ(client.Get("/downloads/ios_latest.txt")->Body(), "1.4.0");
    auto apk = client.Get("/downloads/Quorvane.apk");
    EXPECT_EQ(apk->Status(), 200);
    EXPECT_EQ(apk->Body().size(), 200000u);
    // The paths try plain and encoded parent steps, the link, a missing file and the folder
    // itself. All must answer the same 404, so the status does not tell a forbidden file from an
    // absent one.
    for (const char* path : {"/downloads/../secret.txt", "/downloads/..%2Fsecret.txt", "/downloads/%2e%2e/secret.txt",
                             "/downloads/link.txt", "/downloads/..", "/downloads/missing.txt", "/downloads/"}) {
        auto request = client.Get(path);
        EXPECT_EQ(request->Status(), 404) << path;
        EXPECT_EQ(request->Body().find("secret"), std::string::npos) << path;
    }
}

TEST(BackendPages, WithoutADownloadsFolderDownloadsAre404) {
    // The default definition sets up no downloads folder, and the route must then answer 404
    // instead of failing.
    BackendFixture backend;
    BackendClient client(backend);
    EXPECT_EQ(client.Get("/downloads/android_latest.txt")->Status(), 404);
}

}  // namespace

namespace {

TEST(BackendPages, ServesHttpsWithTheGivenCertificate) {
    test::BackendFixture scratch;  // only for its temporary folder
    std::string cert = (scratch.Folder() / "cert.pem").string();
    std::string key = (scratch.Folder() / "key.pem").string();
    // The address is put in subjectAltName because TLS clients match an IP host against that
    // field. The -nodes option leaves the key without a passphrase, so the server can load it
    // unattended.
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key + "' -out '" + cert + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl not available";
    backend::ServerConfig config;
    config.databasePath = (scratch.Folder() / "https.sqlite").string();
    config.certFile = cert;
    config.keyFile = key;
    config.passwordParams = backend::PasswordParams::Fastest();
    auto server = backend::Server::Create(config);
    ASSERT_TRUE(server) << server.error();
    ASSERT_TRUE((*server)->Start());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; the port follows the colon.
    EXPECT_EQ((*server)->BaseUrl().rfind("https://127.0.0.1:", 0), 0u);
    engine::web::WebClientDef def;
    // A self-signed certificate is its own issuer, so the client must be given it as the authority
    // to accept the connection.
    def.caFile = cert;
    engine::web::WebClient web(def);
    auto page = web.SendBlocking({.method = engine::web::WebMethod::Get,
                                  .url = (*server)->BaseUrl() + "/terms.html",
                                  .headers = {},
                                  .body = {},
                                  .timeoutSeconds = 10});
    EXPECT_TRUE(page->IsSuccess()) << page->Error();

    // A certificate without its key must be refused by Create instead of leading to a server
    // without TLS.
    config.keyFile.clear();
    EXPECT_FALSE(backend::Server::Create(config));
}

}  // namespace
