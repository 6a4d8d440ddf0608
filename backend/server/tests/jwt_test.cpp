/*
 * Exercises token signing and checking, password hashing, base64url and redirect filtering with
 * fixed inputs. Times are passed in as plain numbers, so expiry is tested without a clock. Tokens
 * come from sign_jwt when the signature has to fit, and from forge or string surgery when header,
 * claims and signature have to disagree. VerifiedTokens is asked about one token several times,
 * since remembering it must not outlast its expiry.
 */
#include "auth_handler.hpp"
#include "crypto.hpp"
#include "jwt.hpp"
#include "request_auth.hpp"

#include <gtest/gtest.h>

using namespace plinthwick::backend;

namespace {

const std::string secret = "0123456789abcdef0123456789abcdef";

// Joins the parts without computing or checking anything: the signature goes in as given, so it
// may be empty or belong to other content.
std::string forge(const std::string& header, const plinthwick::Json& claims, const std::string& signature) {
    return base64url_encode(header) + "." + base64url_encode(claims.dump()) + "." + signature;
}

}  // namespace

TEST(Jwt, AcceptsItsOwnTokenAndRefusesEveryOtherKind) {
    plinthwick::Json claims = {{"role", "authenticated"}, {"sub", "u1"}, {"exp", 2000}};
    std::string good = sign_jwt(claims, secret);
    ASSERT_TRUE(verify_jwt(good, secret, 1000).has_value());
    EXPECT_EQ(verify_jwt(good, secret, 1000)->at("sub"), "u1");

    // Cutting at the last dot leaves header and payload, a token of two segments.
    std::string body = good.substr(0, good.rfind('.'));
    struct Case {
        const char* name;
        std::string token;
        std::int64_t now;
    };
    // A token counts as expired as soon as now equals exp, 2000 here. The HS512 row carries an
    // HMAC that really covers its own header and claims, so a matching signature does not make up
    // for another alg. The changed payload keeps the signature of the good token, which no longer
    // covers it.
    std::vector<Case> refused = {
        {"expired", good, 2000},
        {"other secret", sign_jwt(claims, secret + "x"), 1000},
        {"alg none", forge(R"({"alg":"none","typ":"JWT"})", claims, ""), 1000},
        {"alg HS512 with a valid HS256 signature",
         forge(R"({"alg":"HS512"})", claims,
               base64url_encode(hmac_sha256(
                   secret, base64url_encode(R"({"alg":"HS512"})") + "." + base64url_encode(claims.dump())))),
         1000},
        {"changed payload",
         base64url_encode(R"({"alg":"HS256","typ":"JWT"})") + "." +
             base64url_encode(R"({"role":"service_role","exp":2000})") + good.substr(good.rfind('.')),
         1000},
        {"no expiry", sign_jwt({{"role", "anon"}}, secret), 1000},
        {"two segments", body, 1000},
        {"garbage", "a.b.c", 1000},
    };
    for (const auto& c : refused) EXPECT_FALSE(verify_jwt(c.token, secret, c.now).has_value()) << c.name;
}

TEST(Crypto, BcryptHashesVerifyOnlyTheirPassword) {
    auto hash = bcrypt_hash("correct horse");
    ASSERT_TRUE(hash.has_value());
    EXPECT_TRUE(hash->starts_with("$2b$"));
    EXPECT_TRUE(bcrypt_verify("correct horse", *hash));
    EXPECT_FALSE(bcrypt_verify("correct horsE", *hash));
    EXPECT_FALSE(bcrypt_verify("correct horse", ""));
    EXPECT_TRUE(bcrypt_verify_in_constant_time("correct horse", *hash));
    EXPECT_FALSE(bcrypt_verify_in_constant_time("correct horsE", *hash));
    // no stored hash: refused, after a check against the stand-in
    EXPECT_FALSE(bcrypt_verify_in_constant_time("stand-in for an unknown address", ""));
}

TEST(Crypto, Base64urlRoundTrips) {
    // Lengths 0 to 4 cover each remainder modulo 3, and the explicit length 3 keeps the zero byte,
    // at which a plain C string would end.
    for (const std::string& text :
         std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\xff\x00\x10", 3)}) {
        auto decoded = base64url_decode(base64url_encode(text));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, text);
    }
    // The plus sign belongs to the standard base64 alphabet; the URL variant has a minus in its
    // place.
    EXPECT_FALSE(base64url_decode("ab+c").has_value());
}

TEST(AuthRedirects, OnlyTheSiteAndLoopbackAreAllowed) {
    const std::string site = "https://office.example.com";
    std::vector<std::pair<std::string, bool>> cases = {
        {"https://office.example.com/welcome", true},
        {"https://office.example.com", true},
        {"http://127.0.0.1:5173/auth", true},
        {"http://localhost:3000/", true},
        {"http://[::1]:8080/x", true},
        {"http://office.example.com/", false},
        {"https://office.example.com.evil.io/", false},
        {"https://evil.io/?next=https://office.example.com", false},
        {"http://localhost.evil.io/", false},
        {"http://127.0.0.1@evil.io/", false},
        {"javascript:alert(1)", false},
        {"plinthwick://auth", false},
        {"plinthwick://app/reset-password", true},
        {"plinthwick://app.evil.io/", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(redirect_allowed(url, site), allowed) << url;
}

TEST(VerifiedTokens, RemembersOnlyTheVerifiedTokenAndStillHonoursItsExpiry) {
    VerifiedTokens tokens(secret);
    std::string good = sign_jwt({{"role", "authenticated"}, {"sub", "u1"}, {"exp", 2000}}, secret);
    auto first = tokens.verify(good, 1000);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ((*first)->role, "authenticated");
    EXPECT_EQ((*first)->claims.at("sub"), "u1");
    EXPECT_TRUE(tokens.verify(good, 1500).has_value());

    // the remembered token's claims with another signature are not the remembered token
    std::string resigned = good.substr(0, good.rfind('.') + 1) + base64url_encode(hmac_sha256(secret + "x", "y"));
    EXPECT_FALSE(tokens.verify(resigned, 1500).has_value());
    // Two earlier acceptances do not carry the token past exp: at 2000 it is refused, and the
    // error marks expiry as the reason.
    auto expired = tokens.verify(good, 2000);
    ASSERT_FALSE(expired.has_value());
    EXPECT_TRUE(expired.error().expired);
    // A fitting signature and an exp still ahead are not enough: these claims, with the role
    // postgres, are refused.
    EXPECT_FALSE(tokens.verify(sign_jwt({{"role", "postgres"}, {"exp", 2000}}, secret), 1000).has_value());
}
