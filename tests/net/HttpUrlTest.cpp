#include <gtest/gtest.h>

#include "net/HttpRequestHeader.h"
#include "net/HttpUrl.h"

#include <QTimeZone>

namespace {

struct UrlCase {
    const char* url;
    const char* user;
    const char* password;
    const char* host;
    const char* port;
    const char* path;
};

TEST(HttpUrl, AbsoluteAndSchemelessFormsSplitIntoTheirParts) {
    const UrlCase cases[] = {
        {"http://files.example.com/dir/setup.exe", "", "", "files.example.com", "80",
         "/dir/setup.exe"},
        {"http://files.example.com", "", "", "files.example.com", "80", "/"},
        {"http://u:p@host:8080/a?x=1#top", "u", "p", "host", "8080", "/a?x=1"},
        {"http://me@there@host/x", "me@there", "", "host", "80", "/x"},
        {"http://user:pa:ss@host:81/", "user", "pa:ss", "host", "81", "/"},
        {"http://[::1]:8081/v6", "", "", "::1", "8081", "/v6"},
        {"http://host?q=1", "", "", "host", "80", "/?q=1"},
        {"host.example:8000/get/a.zip", "", "", "host.example", "8000", "/get/a.zip"},
        {"http://host/a/./b/../c", "", "", "host", "80", "/a/c"},
        {"https://secure.example/a.zip", "", "", "secure.example", "443", "/a.zip"},
        {"HTTPS://secure.example:8443", "", "", "secure.example", "8443", "/"},
        {"https://[::1]/v6", "", "", "::1", "443", "/v6"},
    };
    for (const UrlCase& c : cases) {
        const HttpUrl url = ParseHttpUrl(c.url);
        EXPECT_EQ(url.user, QString(c.user)) << c.url;
        EXPECT_EQ(url.password, QString(c.password)) << c.url;
        EXPECT_EQ(url.host, QString(c.host)) << c.url;
        EXPECT_EQ(url.port, QString(c.port)) << c.url;
        EXPECT_EQ(url.path, QString(c.path)) << c.url;
    }
}

TEST(HttpUrl, RelativeFormsKeepTheCurrentHost) {
    const HttpUrl base = ParseHttpUrl("http://u:p@host:8080/dir/file.html?q");
    const std::pair<const char*, const char*> cases[] = {
        {"/other/x.zip", "/other/x.zip"},
        {"http:/abs/y", "/abs/y"},
        {"http:rel.zip", "/dir/rel.zip"},
    };
    for (auto [text, path] : cases) {
        const HttpUrl url = ParseHttpUrl(text, base);
        EXPECT_EQ(url.host, QString("host")) << text;
        EXPECT_EQ(url.port, QString("8080")) << text;
        EXPECT_EQ(url.path, QString(path)) << text;
        EXPECT_FALSE(url.hasUserInfo) << text;
    }
}

TEST(HttpUrl, LocationValuesResolveAgainstTheRequestTheyAnswer) {
    const HttpUrl current = ParseHttpUrl("http://host:8080/dir/sub/file.zip?x=1");
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"http://mirror.example/pub/file.zip", "mirror.example", "80", "/pub/file.zip"},
        {"/root.zip", "host", "8080", "/root.zip"},
        {"other.zip", "host", "8080", "/dir/sub/other.zip"},
        {"../up.zip", "host", "8080", "/dir/up.zip"},
        {"../../../../top.zip", "host", "8080", "/top.zip"},
        {"?y=2", "host", "8080", "/dir/sub/file.zip?y=2"},
        {"//cdn.example:81/f", "cdn.example", "81", "/f"},
    };
    for (auto [location, host, port, path] : cases) {
        const HttpUrl url = ResolveLocation(location, current);
        EXPECT_EQ(url.host, QString(host)) << location;
        EXPECT_EQ(url.port, QString(port)) << location;
        EXPECT_EQ(url.path, QString(path)) << location;
    }
    EXPECT_EQ(ResolveLocation("ftp://ftp.example/pub/f.zip", current).scheme, QString("ftp"));
}

TEST(HttpUrl, EachSchemeHasItsOwnDefaultPortAcrossRedirects) {
    const HttpUrl secure = ParseHttpUrl("https://host/dir/a.zip");
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"//cdn.example/f", "https", "443"},
        {"/b.zip", "https", "443"},
        {"http://host/b.zip", "http", "80"},
        {"https://other:444/b.zip", "https", "444"},
    };
    for (auto [location, scheme, port] : cases) {
        const HttpUrl url = ResolveLocation(location, secure);
        EXPECT_EQ(url.scheme, QString(scheme)) << location;
        EXPECT_EQ(url.port, QString(port)) << location;
    }
    EXPECT_EQ(ResolveLocation("https://h/x", ParseHttpUrl("http://h:8080/")).port, "443");
}

TEST(HttpUrl, DocumentNameIsTheLastSegment) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "document.htm"},       {"", "document.htm"},        {"/dir/file.zip", "file.zip"},
        {"/dir/sub/", "sub"},        {"/get.cgi?f=a", "get.cgi"}, {"/d/get?f=a/b.zip", "b.zip"},
        {"/dir/?x", "document.htm"},
    };
    for (auto [path, name] : cases)
        EXPECT_EQ(DocumentNameOf(path), QString(name)) << path;
}

TEST(HttpUrl, RequestPathsNeverCarryBlanksOrRawBytes) {
    EXPECT_EQ(EncodeRequestPath(QString::fromUtf8("/a b/\xc3\xbc?x=%41")),
              QByteArray("/a%20b/%C3%BC?x=%41"));
    EXPECT_EQ(EncodeRequestPath("/x\r\nInjected: 1"), QByteArray("/x%0D%0AInjected:%201"));
}

TEST(HttpRequestHeader, EveryLineComesInItsPlace) {
    HttpRequestHeaderFields f;
    f.method = "POST";
    f.target = "/cgi";
    f.sender = "me@example.com";
    f.reference = "http://ref/";
    f.contentTypePost = "application/x-www-form-urlencoded";
    f.agent = "Quillbay";
    f.host = "host";
    f.noCache = true;
    f.postLength = 12;
    f.modifiedSince = QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), QTimeZone::utc());
    f.username = "Aladdin";
    f.password = "open sesame";
    f.viaProxy = true;
    f.proxyUsername = "px";
    f.proxyPassword = "py";
    f.cookie = "a=b";
    f.rangeBegin = "1000";
    const QList<QByteArray> expected = {
        "POST /cgi HTTP/1.0",
        "From: me@example.com",
        "Referer: http://ref/",
        "Content-Type: application/x-www-form-urlencoded",
        "User-Agent: Quillbay",
        "Host: host",
        "Pragma: no-cache",
        "Content-Length: 12",
        "If-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT",
        "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==",
        "Proxy-Authorization: Basic cHg6cHk=",
        "Cookie: a=b",
        "Range: bytes=1000-",
    };
    EXPECT_EQ(BuildRequestHeaderLines(f), expected);
}

TEST(HttpRequestHeader, APlainGetHasTheRequestLineAndHostOnly) {
    HttpRequestHeaderFields f;
    f.method = "GET";
    f.target = "/f.zip";
    f.host = "h";
    f.contentTypePost = "ignored/for-get";
    EXPECT_EQ(BuildRequestHeaderLines(f), QList<QByteArray>({"GET /f.zip HTTP/1.0", "Host: h"}));
    f.cookie = "x\r\nEvil: 1";
    EXPECT_EQ(BuildRequestHeaderLines(f).last(), QByteArray("Cookie: x  Evil: 1"));
}

} // namespace
