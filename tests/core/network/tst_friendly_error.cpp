/*
 * Checks how a failed request becomes words for the user, and how an id becomes part of a request
 * path. Table rows wrap hand-built failures in std::exception_ptr, with no network involved, and
 * the test bodies pass them to the functions that pick a friendly text, the server's own message
 * or its details. Other cases read what() of a failure directly, or encode an id and compare the
 * result. Qt Test fills each table from the method with the _data suffix and then runs the method
 * of the same name once per row, so column names and types must match the QFETCH lines.
 */
#include <QSignalSpy>
#include <QTest>

#include <QJsonArray>

#include "core/network/api_failure.h"
#include "core/network/api_path.h"
#include "core/network/friendly_error.h"

using namespace ostrim;

// Test columns store their values by meta-type, so QTest::addColumn and QFETCH do not compile for
// these types without the declarations.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QJsonObject>)

namespace {

// Status 0 stands for "no answer came": the response stays empty and the body is dropped. With 404
// the failure carries both the status and the body.
std::exception_ptr failure(ApiFailureKind kind, int status, QJsonValue body)
{
    ApiRequest request;
    request.method = "GET";
    request.path = QStringLiteral("/servers/1");
    std::optional<ApiFailureResponse> response;
    if (status) {
        response = ApiFailureResponse{status, std::move(body)};
    }
    return std::make_exception_ptr(ApiFailure(kind, request, response, {}));
}

// Without a body argument the response carries a JSON null, so there is no object to look up a
// text in.
std::exception_ptr httpFailure(int status, QJsonValue body = {}) { return failure(ApiFailureKind::httpStatus, status, body); }

QJsonObject errorBody(const QString& text) { return {{QStringLiteral("error"), text}}; }

// Differs from the built-in default text, so a row expecting it also proves that the caller's
// fallback was passed through.
const QString fallback = QStringLiteral("Could not rename the server.");
const QString unreachable = QStringLiteral("Could not reach the server — check your connection.");

} // namespace

class FriendlyErrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void friendlyText_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("401") << httpFailure(401, errorBody(QStringLiteral("x")))
                             << QStringLiteral("Your session has expired — please log out and back in.");
        // The status is decided before the body is looked at: "Nope" must not show, whereas the
        // 404 row below does show the server's text.
        QTest::newRow("403 beats the body's text") << httpFailure(403, errorBody(QStringLiteral("Nope")))
                                                   << QStringLiteral("You don't have permission to do that here.");
        QTest::newRow("429") << httpFailure(429) << QStringLiteral("Slow down a little — too many requests.");
        QTest::newRow("404 with a text") << httpFailure(404, errorBody(QStringLiteral("Server not found"))) << QStringLiteral("Server not found");
        // The key is present but its text is empty. That counts as no text, otherwise the user
        // would see a blank message.
        QTest::newRow("404 with an empty text") << httpFailure(404, errorBody(QString())) << fallback;
        QTest::newRow("500 with an HTML page") << httpFailure(500, QStringLiteral("<html>error</html>")) << fallback;
        // The list contains the word "error" but is not an object, so it has no "error" key to
        // read.
        QTest::newRow("422 with a list") << httpFailure(422, QJsonArray{QStringLiteral("error")}) << fallback;
        QTest::newRow("error that is not a text") << httpFailure(400, QJsonObject{{QStringLiteral("error"), 5}}) << fallback;
        QTest::newRow("connect time-out") << failure(ApiFailureKind::connectTimeout, 0, {}) << unreachable;
        QTest::newRow("send time-out") << failure(ApiFailureKind::sendTimeout, 0, {}) << unreachable;
        QTest::newRow("receive time-out") << failure(ApiFailureKind::receiveTimeout, 0, {}) << unreachable;
        QTest::newRow("connection failed") << failure(ApiFailureKind::connectionFailed, 0, {}) << unreachable;
        // Has a wording of its own: it asks for another try instead of pointing at the connection.
        QTest::newRow("refused, its renewal unanswered") << failure(ApiFailureKind::notRenewed, 0, {})
                                                         << QStringLiteral("Could not reach the server — please try again.");
        // Also came without an answer, yet it must not be reported as an unreachable server. The
        // kind decides, not the missing response.
        QTest::newRow("cancelled") << failure(ApiFailureKind::cancelled, 0, {}) << fallback;
        QTest::newRow("certificate rejected") << failure(ApiFailureKind::certificateRejected, 0, {}) << fallback;
        QTest::newRow("not an ApiFailure") << std::make_exception_ptr(std::runtime_error("format error")) << fallback;
        // A QString does not derive from std::exception, so a handler for that base class alone
        // would let it escape.
        QTest::newRow("a plain text thrown") << std::make_exception_ptr(QStringLiteral("oops")) << fallback;
        // Rethrowing a null exception_ptr is undefined behaviour, so this row needs the pointer to
        // be tested before it is rethrown.
        QTest::newRow("nothing") << std::exception_ptr() << fallback;
    }
    void friendlyText()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        QCOMPARE(friendlyApiError(error, fallback), expected);
    }

    void defaultFallback()
    {
        QCOMPARE(friendlyApiError(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("Request failed — please try again."));
        const ApiFailure f(ApiFailureKind::httpStatus, {}, ApiFailureResponse{403, {}}, {});
        // The cast passes the failure as its base class, so the 403 can be found only through the
        // object's dynamic type.
        QCOMPARE(friendlyApiError(static_cast<const std::exception&>(f)), QStringLiteral("You don't have permission to do that here."));
    }

    void serverMessageAndDetails_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<std::optional<QJsonObject>>("details");
        const QJsonObject passwordDetails{{QStringLiteral("password"), QJsonArray{QStringLiteral("is too short")}}};
        QTest::newRow("details map") << httpFailure(422, QJsonObject{{QStringLiteral("error"), QStringLiteral("Invalid")},
                                                                    {QStringLiteral("details"), passwordDetails}})
                                     << std::optional<QString>(QStringLiteral("Invalid")) << std::optional<QJsonObject>(passwordDetails);
        // Details are given only when they are an object. This list yields none, and with no
        // "error" key the message is empty too.
        QTest::newRow("details list") << httpFailure(422, QJsonObject{{QStringLiteral("details"), QJsonArray{1}}})
                                      << std::optional<QString>() << std::optional<QJsonObject>();
        // The friendly text replaces the server's words for a 403, but apiServerMessage still
        // returns them.
        QTest::newRow("403 still has its text") << httpFailure(403, errorBody(QStringLiteral("Owners only")))
                                                << std::optional<QString>(QStringLiteral("Owners only")) << std::optional<QJsonObject>();
        QTest::newRow("empty text") << httpFailure(400, errorBody(QString())) << std::optional<QString>() << std::optional<QJsonObject>();
        QTest::newRow("no answer") << failure(ApiFailureKind::connectionFailed, 0, {}) << std::optional<QString>()
                                   << std::optional<QJsonObject>();
        QTest::newRow("not an ApiFailure") << std::make_exception_ptr(std::runtime_error("x")) << std::optional<QString>()
                                           << std::optional<QJsonObject>();
    }
    void serverMessageAndDetails()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(std::optional<QString>, message);
        QFETCH(std::optional<QJsonObject>, details);
        // Comparing optionals keeps "no message" apart from an empty string, which a plain QString
        // comparison could blur.
        QCOMPARE(apiServerMessage(error), message);
        QCOMPARE(apiErrorDetails(error), details);
    }

    void failureText()
    {
        ApiRequest request;
        request.method = "PUT";
        request.path = QStringLiteral("http://storage.example/upload/abc?signature=s3cr3t");
        // An absolute address may carry a one-time token in its path as well as in its query:
        // only the method, what the request was for and the status are told.
        const ApiFailure f(ApiFailureKind::httpStatus, request, ApiFailureResponse{403, QStringLiteral("body")}, QStringLiteral("Forbidden"));
        // With no purpose given the word is "request". The "Forbidden" passed as the fourth
        // argument stays out of the text.
        QCOMPARE(QString::fromUtf8(f.what()), QStringLiteral("PUT request failed: 403"));
        const ApiFailure upload(ApiFailureKind::httpStatus, request, ApiFailureResponse{500, {}}, QStringLiteral("abc"),
                                QStringLiteral("upload"));
        QCOMPARE(QString::fromUtf8(upload.what()), QStringLiteral("PUT upload failed: 500"));
        const ApiFailure unreached(ApiFailureKind::connectionFailed, request, std::nullopt, QStringLiteral("abc"),
                                   QStringLiteral("upload"));
        // Without a response there is no status to tell, so the kind of failure is put into words
        // in its place.
        QCOMPARE(QString::fromUtf8(unreached.what()), QStringLiteral("PUT upload failed: connection failed"));
        ApiRequest get;
        get.method = "GET";
        get.path = QStringLiteral("/users/me?x=1");
        const ApiFailure none(ApiFailureKind::receiveTimeout, get, std::nullopt, {});
        // A relative path is shown, but cut at the question mark: "/users/me?x=1" becomes
        // "/users/me".
        QCOMPARE(QString::fromUtf8(none.what()), QStringLiteral("GET /users/me failed: receive time-out"));
    }

    void pathSegmentEncodesOneSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << QStringLiteral("abc-123_x.y~z") << QStringLiteral("abc-123_x.y~z");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb");
        QTest::newRow("query and fragment") << QStringLiteral("a?b#c") << QStringLiteral("a%3Fb%23c");
        // The percent sign itself must be encoded, or the text after it could be read as an escape
        // when the path is decoded.
        QTest::newRow("percent") << QStringLiteral("100%") << QStringLiteral("100%25");
        // Dots are left as they are. Encoding the slash is enough, since "..%2Fme" is one segment
        // and not a step up.
        QTest::newRow("traversal inside") << QStringLiteral("../me") << QStringLiteral("..%2Fme");
        // Encoding works on UTF-8 bytes, so é becomes two escapes, C3 and A9, and a space becomes
        // %20 rather than a plus sign.
        QTest::newRow("space and unicode") << QStringLiteral("a b é") << QStringLiteral("a%20b%20%C3%A9");
    }
    void pathSegmentEncodesOneSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, encoded);
        QCOMPARE(pathSegment(id), encoded);
    }

    // Ids that would not name one item: "/friends//remove" or "/roles/" would reach a collection.
    void unnamingIdsAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        // Encoding cannot help here, as dots need no escape and URL resolution removes such
        // segments: "/servers/." ends as "/servers/", and "/servers/.." as "/".
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }
    void unnamingIdsAreRefused()
    {
        QFETCH(QString, id);
        // Passes only for this exception type or one derived from it; returning a value or
        // throwing another type fails the row.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pathSegment(id));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(FriendlyErrorTest)
#include "tst_friendly_error.moc"
