#pragma once

#include <string>
#include <string_view>

namespace plinthwick::backend {

struct MailText {
    std::string subject;
    std::string text;
};

// The languages mails are written in; anything else falls back to Italian,
// the application's default language.
std::string mail_language(std::string_view tag);

// The first supported language of an Accept-Language header, or empty.
std::string accept_language_choice(std::string_view header);

// An auth link mail: signup, recovery, invite or email_change.
MailText auth_mail_text(std::string_view kind, std::string_view language);

// The invitation to join an account; `account` may be empty.
MailText account_invite_mail_text(std::string_view account, std::string_view language);

}  // namespace plinthwick::backend
