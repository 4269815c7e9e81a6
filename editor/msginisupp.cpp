/*
 * Looks up message-box texts in the [Project_Messages] section of the current language file.
 * GetMessageText goes through the global lookup MsgINISupp1 when it exists, and otherwise reads
 * the settings' language file directly. A TMsgINISupp takes its file name from a bound
 * TLngINISupp, is checked once by Init, and reads the translator's file on every lookup.
 * SplitMessageLines turns stored separators into CR LF.
 */
#include "editor/msginisupp.h"

#include "editor/formoptions.h"
#include "editor/lnginisupp.h"
#include "platform/codepage.h"
#include "platform/gui/dialogs.h"
#include "platform/inifile.h"
#include "platform/paths.h"

// Null until the main window creates and binds it; GetMessageText falls back to a direct read
// while it is null.
TMsgINISupp* MsgINISupp1 = nullptr;

std::string GetMessageText(const std::string& key)
{
    if (MsgINISupp1)
        return MsgINISupp1->GetMessage(key);
    // Before the main window first shows (the BVE folder is asked for at
    // start-up) there is no lookup yet: the texts come from the language
    // file the settings name, read directly.
    const std::string file = DiskPath(ProgramFolder(), LanguageFileName.empty() ? "english.lng" : LanguageFileName);
    return TMsgINISupp::SplitMessageLines(IniReadString(file, "Project_Messages", key, "ERROR"));
}

std::string WriteFailedMessage(const std::string& key, const std::string& file, int error)
{
    // The file name is converted from UTF-8 to ANSI to match the message text it follows.
    return GetMessageText(key) + Utf8ToAnsi(file) + "\r\n" + WriteErrorText(file, error);
}

TMsgINISupp::TMsgINISupp(QObject* owner) : QObject(owner)
{
    setObjectName("MsgINISupp1");
}

void TMsgINISupp::SetFileName(const std::string& value)
{
    std::string name = ExtractFileName(value);
    FFileName = name.empty() ? std::string() : ProgramFolder() + name;
}

void TMsgINISupp::SetLngINISupp(TLngINISupp* translator)
{
    // QPointer storage means a deleted translator reads as null, and lookups then use this
    // object's own file.
    FLngINISupp = translator;
    if (translator)
        SetFileName(translator->FileName());
}

bool TMsgINISupp::CheckFile() { return CheckLanguageFile(FFileName, FNoFileName); }

bool TMsgINISupp::Init()
{
    // A name set earlier is kept; the translator's name is taken only when none is set.
    if (FFileName.empty() && FLngINISupp)
        SetFileName(FLngINISupp->FileName());
    if (!CheckFile())
        return false;
    FInitialised = true;
    return true;
}

std::string TMsgINISupp::SplitMessageLines(const std::string& value)
{
    if (value.find('"') == std::string::npos)
        return value;
    std::string result;
    std::string rest = value;
    while (!rest.empty()) {
        std::size_t quote = rest.find('"');
        if (quote == std::string::npos) {
            result += rest + "\r\n";
            break;
        }
        result += rest.substr(0, quote) + "\r\n";
        // Each separator is the quote and the 7 characters after it. For `a"#13#10b` the quote is
        // at 1, 9 characters go, and the result is "a\r\nb\r\n". std::min keeps a shorter tail
        // from overrunning.
        rest.erase(0, std::min(rest.size(), quote + 8));
    }
    return result;
}

bool TMsgINISupp::GetMessage(const std::string& key, std::string& text)
{
    // Init is retried on each call until it succeeds once; after that the check is not repeated.
    if (!FInitialised && !Init()) {
        text = "ERROR";
        return false;
    }
    // The translator's current name is read on each call, so a language switch applies to the next
    // message.
    std::string file = FLngINISupp ? FLngINISupp->FileName() : FFileName;
    std::string value = file.empty() ? std::string("ERROR")
                                     : IniReadString(file, "Project_Messages", key, "ERROR");
    text = SplitMessageLines(value);
    return true;
}

std::string TMsgINISupp::GetMessage(const std::string& key)
{
    std::string text;
    GetMessage(key, text);
    return text;
}
