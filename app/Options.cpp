/*
 * Turns the argument words into an Options value and produces the help text. Both functions build
 * a fresh Parser, so the options accepted and the options described come from one set of
 * definitions. Parsing stops at the first problem and leaves a message in error; fields filled
 * before that keep their values, so error has to be looked at first.
 */
#include "app/Options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <variant>

#include "serial/NetAddress.h"

namespace srdo {

namespace {

// The options of srdo, as QCommandLineParser knows them.
struct Parser {
    // Members are initialised before this body runs, so the options declared below are complete
    // when they are added.
    Parser() {
        parser.setApplicationDescription(QStringLiteral(
            "Read and set a serial data radio, and use its link as a data terminal."));
        parser.addOption(port);
        parser.addOption(language);
        parser.addOption(simulate);
        parser.addHelpOption();
        parser.addVersionOption();
    }

    QCommandLineParser parser;
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("A serial device for the next port row (COM1, COM2, "
                                           "...), the name of a link in /dev/serial/by-id, or a "
                                           "serial server's address (rfc2217://HOST:PORT, "
                                           "tcp://HOST:PORT); repeatable; the network ports "
                                           "added in the port dialog, then the system's serial "
                                           "devices follow."),
                            QStringLiteral("PATH")};
    QCommandLineOption language{QStringLiteral("language"),
                                QStringLiteral("The language of the texts: zh or en (default: the "
                                               "one used last, else en)."),
                                QStringLiteral("zh|en")};
    QCommandLineOption simulate{
        QStringLiteral("simulate"),
        QStringLiteral("Start radio-sim (beside srdo, or where it is installed) and put its "
                       "radio on COM1.")};
};

std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    Parser p;
    // The parser takes the first word as the program's name and skips it; without this one, the
    // first real argument would be lost.
    QStringList words{QStringLiteral("srdo")};
    for (const std::string& a : args)
        words << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
    // parse() reports a failure by its result, where process() would print the message and end the
    // program.
    if (!p.parser.parse(words)) {
        o.error = utf8(p.parser.errorText());
        return o;
    }
    o.help = p.parser.isSet(QStringLiteral("help")) || p.parser.isSet(QStringLiteral("help-all"));
    o.version = p.parser.isSet(QStringLiteral("version"));
    for (const QString& path : p.parser.values(p.port)) {
        // Reached with "--port=" or an empty quoted word; a --port with nothing after it already
        // fails in parse().
        if (path.isEmpty()) {
            o.error = "--port needs a device path";
            return o;
        }
        // Only network addresses are checked for form here. Other values, such as COM1, go into
        // the list as typed.
        if (isNetAddress(utf8(path))) {
            const auto parsed = parseNetAddress(utf8(path));
            if (const auto* bad = std::get_if<AddressProblem>(&parsed)) {
                o.error =
                    "--port: bad value '" + utf8(path) + "': expected " + addressExpectation(*bad);
                return o;
            }
        }
        o.ports.push_back(utf8(path));
    }
    // Each value given is checked and the last one wins: "en" then "zh" leaves english false,
    // while "fr" then "en" is an error. Case matters, so "EN" is refused.
    for (const QString& value : p.parser.values(p.language)) {
        if (value != QLatin1String("en") && value != QLatin1String("zh")) {
            o.error = "--language takes zh or en, not '" + utf8(value) + "'";
            return o;
        }
        o.english = value == QLatin1String("en");
        o.languageGiven = true;
    }
    o.simulate = p.parser.isSet(p.simulate);
    if (o.error.empty() && !p.parser.positionalArguments().isEmpty())
        o.error = "unexpected argument '" + utf8(p.parser.positionalArguments().first()) + "'";
    return o;
}

std::string usageText() {
    std::string text = utf8(Parser().parser.helpText());
    // The first line names the program as it was started; it is srdo wherever it lies.
    const auto options = text.find(" [options]");
    // With "Usage: ./build/srdo [options]", options is 19, so the 12 characters from position 7
    // become "srdo". A first line of another shape stays unchanged.
    if (text.rfind("Usage: ", 0) == 0 && options != std::string::npos)
        text.replace(7, options - 7, "srdo");
    return text;
}

}  // namespace srdo
