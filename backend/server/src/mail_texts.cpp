/*
 * Picks the language of a mail and supplies its subject and text from tables built into the
 * program. Language tags of any shape are first cut down to a lower-case primary subtag, and
 * mail_language then maps whatever is not supported to Italian, so the table lookups by language
 * find an entry. Auth mails are looked up by kind and language; account invitations are templates
 * whose {account} placeholder is filled in at the end. The tables are constant after their first
 * use, and the results are returned as copies.
 */
#include "mail_texts.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>

namespace plinthwick::backend {
namespace {

// Each table of texts below needs an entry for every language listed here, because lookups use
// at(), which throws on a missing key. Adding a language therefore means extending all of them
// together.
constexpr std::array<std::string_view, 5> languages = {"it", "en", "de", "fr", "es"};

// Reduces a tag to what the language list can match: "de-CH" gives "de" and "EN_us" gives "en".
// Leading spaces are dropped because entries of an Accept-Language header usually follow a comma
// and a space. An empty tag gives an empty string, which is not a supported language.
std::string primary_subtag(std::string_view tag) {
    std::string text;
    for (char c : tag) {
        if (c == '-' || c == '_') break;
        text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    return text;
}

bool supported(const std::string& language) {
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

using Texts = std::map<std::string, MailText, std::less<>>;

// Built once, on the first call, and shared by later ones. The outer key is the kind of mail, the
// inner one the language.
const std::map<std::string, Texts, std::less<>>& auth_texts() {
    static const std::map<std::string, Texts, std::less<>> texts = {
        {"signup",
         {{"it", {"Conferma la tua registrazione", "Segui questo link per confermare il tuo indirizzo e-mail:"}},
          {"en", {"Confirm your signup", "Follow this link to confirm your e-mail address:"}},
          {"de", {"Bestätige deine Registrierung", "Folge diesem Link, um deine E-Mail-Adresse zu bestätigen:"}},
          {"fr", {"Confirmez votre inscription", "Suivez ce lien pour confirmer votre adresse e-mail :"}},
          {"es", {"Confirma tu registro", "Sigue este enlace para confirmar tu dirección de correo:"}}}},
        {"recovery",
         {{"it", {"Reimposta la tua password", "Segui questo link per reimpostare la password del tuo account:"}},
          {"en", {"Reset your password", "Follow this link to reset the password of your account:"}},
          {"de", {"Setze dein Passwort zurück", "Folge diesem Link, um das Passwort deines Kontos zurückzusetzen:"}},
          {"fr",
           {"Réinitialisez votre mot de passe", "Suivez ce lien pour réinitialiser le mot de passe de votre compte :"}},
          {"es", {"Restablece tu contraseña", "Sigue este enlace para restablecer la contraseña de tu cuenta:"}}}},
        {"invite",
         {{"it", {"Sei stato invitato", "Sei stato invitato a creare un account. Segui questo link per accettare:"}},
          {"en", {"You have been invited", "You have been invited to create an account. Follow this link to accept:"}},
          {"de",
           {"Du wurdest eingeladen",
            "Du wurdest eingeladen, ein Konto zu erstellen. Folge diesem Link, um anzunehmen:"}},
          {"fr", {"Vous avez été invité", "Vous avez été invité à créer un compte. Suivez ce lien pour accepter :"}},
          {"es", {"Has sido invitado", "Has sido invitado a crear una cuenta. Sigue este enlace para aceptar:"}}}},
        {"email_change",
         {{"it",
           {"Conferma il tuo nuovo indirizzo e-mail",
            "Segui questo link per confermare il cambio del tuo indirizzo e-mail:"}},
          {"en", {"Confirm your new e-mail address", "Follow this link to confirm the change of your e-mail address:"}},
          {"de",
           {"Bestätige deine neue E-Mail-Adresse",
            "Folge diesem Link, um die Änderung deiner E-Mail-Adresse zu bestätigen:"}},
          {"fr",
           {"Confirmez votre nouvelle adresse e-mail",
            "Suivez ce lien pour confirmer le changement de votre adresse e-mail :"}},
          {"es",
           {"Confirma tu nueva dirección de correo",
            "Sigue este enlace para confirmar el cambio de tu dirección de correo:"}}}},
    };
    return texts;
}

// The search resumes behind the inserted text, so a replacement that itself contains the
// placeholder is not expanded again and the loop ends. With "Acme" put in at position 25, the next
// search starts at 29.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Both "pt-BR" and an empty tag end up as "it", so the result can be used as a table key without a
// further check.
std::string mail_language(std::string_view tag) {
    std::string language = primary_subtag(tag);
    return supported(language) ? language : "it";
}

std::string accept_language_choice(std::string_view header) {
    // Entries in the order given; a quality of zero means "not this one".
    while (!header.empty()) {
        auto comma = header.find(',');
        std::string_view entry = header.substr(0, comma);
        // Each round cuts off the entry just taken, and the last one leaves the header empty,
        // which ends the loop. For "pt-BR, fr;q=0, en;q=0.8" the first entry is unsupported, the
        // second refused, and the third gives "en".
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        auto parameters = entry.find(';');
        std::string language = primary_subtag(entry.substr(0, parameters));
        bool refused = false;
        // Without a semicolon, parameters is npos and the search from there finds nothing, so the
        // entry counts as accepted. The value is copied into a string because strtod needs a
        // terminated one; text that is not a number reads as 0 and refuses the entry.
        if (auto quality = entry.find("q=", parameters);
            parameters != std::string_view::npos && quality != std::string_view::npos)
            refused = std::strtod(std::string(entry.substr(quality + 2)).c_str(), nullptr) <= 0;
        if (!refused && supported(language)) return language;
    }
    // Empty rather than Italian, so that a caller can tell "no match" from a real choice and try
    // another source first.
    return {};
}

// The kind must be one of the table's keys, since an unknown one makes at() throw; an unknown
// language just falls back.
MailText auth_mail_text(std::string_view kind, std::string_view language) {
    const Texts& texts = auth_texts().at(std::string(kind));
    return texts.at(mail_language(language));
}

MailText account_invite_mail_text(std::string_view account, std::string_view language) {
    static const Texts texts = {
        {"it",
         {"Sei stato invitato in {account}",
          "Sei stato invitato a unirti a {account}. Segui questo link per accettare:"}},
        {"en",
         {"You have been invited to {account}",
          "You have been invited to join {account}. Follow this link to accept:"}},
        {"de",
         {"Einladung zu {account}", "Du wurdest eingeladen, {account} beizutreten. Folge diesem Link, um anzunehmen:"}},
        {"fr",
         {"Invitation à rejoindre {account}",
          "Vous avez été invité à rejoindre {account}. Suivez ce lien pour accepter :"}},
        {"es", {"Invitación a {account}", "Has sido invitado a unirte a {account}. Sigue este enlace para aceptar:"}},
    };
    static const Texts unnamed = {
        {"it", {"un account"}}, {"en", {"an account"}}, {"de", {"einem Konto"}},
        {"fr", {"un compte"}},  {"es", {"una cuenta"}},
    };
    std::string chosen = mail_language(language);
    std::string name = account.empty() ? unnamed.at(chosen).subject : std::string(account);
    const MailText& text = texts.at(chosen);
    // An empty account in English gives the subject "You have been invited to an account".
    return {replace_all(text.subject, "{account}", name), replace_all(text.text, "{account}", name)};
}

}  // namespace plinthwick::backend
