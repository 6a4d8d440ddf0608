import { describe, expect, it } from "vitest";
import { translate } from "@/platform/i18n/translator";
import { authErrorText } from "./authErrorText";

describe("authErrorText", () => {
  it.each([
    ["not an object", "boom", "errors.generic"],
    ["null", null, "errors.generic"],
    [
      "invalid_credentials",
      { code: "invalid_credentials", message: "Invalid login credentials" },
      "errors.invalidCredentials",
    ],
    ["email_not_confirmed", { code: "email_not_confirmed" }, "errors.emailNotConfirmed"],
    ["user_banned", { code: "user_banned" }, "errors.userBanned"],
    ["waitlist_pending", { code: "waitlist_pending" }, "errors.accountInactive"],
    ["too_many_requests", { code: "too_many_requests" }, "errors.tooManyRequests"],
    ["over_request_rate_limit", { code: "over_request_rate_limit" }, "errors.tooManyRequests"],
    ["same_password", { code: "same_password" }, "errors.samePassword"],
    ["weak_password before its message", { code: "weak_password", message: "User not found" }, "errors.weakPassword"],
    ["login message", { message: "Invalid Login Credentials" }, "errors.invalidCredentials"],
    ["confirmation message", { message: "Email not confirmed" }, "errors.emailNotConfirmed"],
    ["unknown code, user message", { code: "x", message: "User not found" }, "errors.userNotFound"],
    ["same password message", { message: "New password should be different: same password" }, "errors.samePassword"],
    ["reauthentication", { message: "Reauthentication required" }, "errors.reauth"],
    ["re-authentication", { message: "Re-authentication needed" }, "errors.reauth"],
    ["no message", { code: "unexpected_failure" }, "errors.generic"],
    ["empty message", { message: "" }, "errors.generic"],
  ])("%s", (_, error, key) => {
    expect(authErrorText(error)).toBe(translate(key));
  });

  it("shows any other message as it is", () => {
    expect(authErrorText({ code: "signup_disabled", message: "Signups not allowed" })).toBe("Signups not allowed");
  });
});
