/*
 * Builds the survey event, encodes it and posts it. PostUninstallSurvey gathers the machine id and
 * the system text, has BuildSurveyEvent join them with the answers, and sends the Base64 form
 * through HttpPostClient. The JSON is put together by hand, so each text value has to pass through
 * JsonString to keep it well formed.
 */
#include "UninstallSurvey.h"

#include "HttpPostClient.h"
#include "UninstallRegistry.h"

#include "setup/common/SetupUtils.h"

#include "core/QStaticManager.h"

QByteArray JsonString(const QByteArray &utf8)
{
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char ch : utf8) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and pass the test for
        // values below 32; as unsigned it is 195 and is copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        default:
            if (c < 32) {
                char buffer[8];
                qsnprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
                out += buffer;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray BuildSurveyEvent(const SurveyAnswers &answers, const QString &machineGuid, const QByteArray &pcos)
{
    QByteArray json = "{\"clientid\":1,\"context\":{\"OSx64\":";
    json += answers.mainProgram64Bit ? "true" : "false";
    json += ",\"comment\":" + JsonString(answers.comment);
    json += ",\"contact\":" + JsonString(answers.contact);
    json += ",\"reason\":" + JsonString(answers.reasons);
    json += "},\"eventId\":101002,\"pcguid\":" + JsonString(machineGuid.toUtf8());
    json += ",\"pcos\":" + JsonString(pcos);
    json += ",\"pcvs\":" + JsonString(answers.installedVersion.toUtf8());
    json += "}\n";
    return json;
}

QByteArray SurveySystemText()
{
    bool server = false;
    const QString version = GetWindowsVersion(&server);
    // For version "6.1", not a server, on a 64-bit system this gives "6.1_0_64".
    const QByteArray text = version.toUtf8() + '_' + QByteArray::number(server ? 1 : 0) + '_'
                            + QByteArray::number(IsOs64Bit() ? 64 : 32);
    return text.left(63);
}

QByteArray Base64Encode(const QByteArray &bytes)
{
    return bytes.toBase64();
}

QString SurveyUrl()
{
    // The scheme is fixed here because HttpPostClient refuses any other.
    return QStringLiteral("https://") + QStaticManager::instance()->apiHost()
           + QStringLiteral("/client/postLog?type=1");
}

bool PostUninstallSurvey(const SurveyAnswers &answers, const QString &url)
{
    QString guid;
    ReadMachineGuid(&guid);
    const QByteArray body = Base64Encode(BuildSurveyEvent(answers, guid, SurveySystemText()));
    HttpPostClient client;
    return client.Post(body, url);
}
