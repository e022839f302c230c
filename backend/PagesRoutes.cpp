/*
 * Serves the fixed HTML pages for registration, terms and privacy, and hands out files from the
 * configured downloads folder. The pages are constants copied into the response. A download goes
 * from the route's pattern, which limits the name, through path checks in Download to a provider
 * that the HTTP library calls for one piece after another, so a large file is never held in memory
 * whole.
 */
#include "engine/log/Log.hpp"

#include "backend/Context.hpp"
#include "backend/Http.hpp"
#include "backend/Routes.hpp"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace backend {
namespace {

// The form posts username, password and password2 to /auth/register, so renaming a field here
// means changing what reads it there. The length limits are enforced by the browser alone; a
// request sent without this form does not pass through them.
constexpr const char* RegisterPage = R"html(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Quorvane: create an account</title></head>
<body>
<h1>Create a Quorvane account</h1>
<form method="post" action="/auth/register">
<p><label>Name (3 to 16 characters)<br><input name="username" required minlength="3" maxlength="16" autocomplete="username"></label></p>
<p><label>Password (8 to 64 characters)<br><input name="password" type="password" required minlength="8" maxlength="64" autocomplete="new-password"></label></p>
<p><label>Repeat the password<br><input name="password2" type="password" required minlength="8" maxlength="64" autocomplete="new-password"></label></p>
<p>By creating an account you accept the <a href="/terms.html">terms of use</a> and the <a href="/privacy.html">privacy notice</a>.</p>
<p><button type="submit">Create account</button></p>
</form>
</body>
</html>
)html";

constexpr const char* TermsPage = R"html(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Quorvane: terms of use</title></head>
<body>
<h1>Terms of use</h1>
<p>Play fair: no cheating, no abuse of other players, no offensive names or chat.</p>
<p>Accounts that break these rules may be banned.</p>
<p>Items, gold and cosmetics have no money value and belong to the game.</p>
</body>
</html>
)html";

constexpr const char* PrivacyPage = R"html(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Quorvane: privacy and contact</title></head>
<body>
<h1>Privacy and contact</h1>
<p>We store your player name, a salted hash of your password, your game progress, your friends
list and reports that players send. Nothing is shared with anyone else.</p>
<p>You can delete your account with everything stored about it from the account window.</p>
<p>Contact: the operator of this server.</p>
</body>
</html>
)html";

void Page(httplib::Response& response, const char* html) { response.set_content(html, "text/html; charset=utf-8"); }

// Compares the extension exactly, case included: "game.apk" gets the Android package type, while
// "game.APK" falls through to the general binary type.
const char* ContentType(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (extension == ".txt") return "text/plain; charset=utf-8";
    if (extension == ".apk") return "application/vnd.android.package-archive";
    return "application/octet-stream";
}

// Files directly in the downloads folder only: the name is checked before any path is built and
// the resolved path must still lie in the folder (no links out).
void Download(Context& context, const httplib::Request& request, httplib::Response& response) {
    namespace fs = std::filesystem;
    // The first capture group of the route holds at least one character, which the call to front()
    // below relies on.
    std::string name = request.matches[1].str();
    // An empty folder setting turns downloads off. Refusing a leading dot rules out "." and ".."
    // as well as hidden files.
    if (context.config.downloadsDir.empty() || name.front() == '.') {
        ReplyText(response, 404, "Not found.");
        return;
    }
    std::error_code error;
    fs::path folder = fs::canonical(context.config.downloadsDir, error);
    // If the folder could not be resolved, the second lookup is skipped and its error stays set
    // for the check below. Resolving follows links, so a link in /srv/files that points to
    // /etc/hosts becomes /etc/hosts, whose parent differs from the folder, and gets 404.
    fs::path file = error ? fs::path() : fs::canonical(folder / name, error);
    if (error || file.parent_path() != folder || !fs::is_regular_file(file, error)) {
        ReplyText(response, 404, "Not found.");
        return;
    }
    auto size = fs::file_size(file, error);
    // The provider runs after this handler has returned, so it shares ownership of the open
    // stream. The shared pointer also keeps the lambda copyable, which a captured ifstream would
    // not.
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (error || !*stream) {
        ReplyText(response, 404, "Not found.");
        return;
    }
    response.set_content_provider(static_cast<std::size_t>(size), ContentType(file),
                                  [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // Each call sends at most 65,536 bytes and the library asks
                                      // again from the new offset: 150,000 bytes go out as 65,536,
                                      // 65,536 and 18,928.
                                      std::vector<char> chunk(std::min<std::size_t>(length, 64 * 1024));
                                      stream->seekg(static_cast<std::streamoff>(offset));
                                      stream->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                                      std::streamsize got = stream->gcount();
                                      // Nothing could be read although bytes are still owed, for
                                      // instance because the file shrank after its size was taken;
                                      // false ends the transfer.
                                      if (got <= 0) return false;
                                      sink.write(chunk.data(), static_cast<std::size_t>(got));
                                      return true;
                                  });
}

}  // namespace

void RegisterPagesRoutes(httplib::Server& server, Context& context) {
    server.Get("/register.html",
               [](const httplib::Request&, httplib::Response& response) { Page(response, RegisterPage); });
    server.Get("/terms.html", [](const httplib::Request&, httplib::Response& response) { Page(response, TermsPage); });
    server.Get("/privacy.html",
               [](const httplib::Request&, httplib::Response& response) { Page(response, PrivacyPage); });
    // The pattern admits no slash, so a name cannot reach into a subfolder, and a name of 65
    // characters does not match the route at all. Download reads the name from the parentheses, so
    // they must remain the first group.
    server.Get(R"(/downloads/([A-Za-z0-9_.\-]{1,64}))", Bind(context, &Download));
}

}  // namespace backend
