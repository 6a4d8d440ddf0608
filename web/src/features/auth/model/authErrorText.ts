import { translate } from "@/platform/i18n/translator";

// Codes the authentication service reports, and the texts they are shown as.
const AUTH_CODE_KEYS: Readonly<Record<string, string>> = {
  invalid_credentials: "errors.invalidCredentials",
  email_not_confirmed: "errors.emailNotConfirmed",
  user_banned: "errors.userBanned",
  waitlist_pending: "errors.accountInactive",
  too_many_requests: "errors.tooManyRequests",
  over_request_rate_limit: "errors.tooManyRequests",
  same_password: "errors.samePassword",
  weak_password: "errors.weakPassword",
};

// Without a code, parts of the (lower-cased) message, tried in this order.
const AUTH_MESSAGE_KEYS: ReadonlyArray<readonly [string, string]> = [
  ["invalid login credentials", "errors.invalidCredentials"],
  ["email not confirmed", "errors.emailNotConfirmed"],
  ["user not found", "errors.userNotFound"],
  ["same password", "errors.samePassword"],
  ["reauthentication", "errors.reauth"],
  ["re-authentication", "errors.reauth"],
];

/** The translated text of a sign-in, reset or password failure. */
export function authErrorText(error: unknown): string {
  if (!error || typeof error !== "object") return translate("errors.generic");
  const { code, message } = error as { code?: unknown; message?: unknown };
  if (typeof code === "string" && Object.hasOwn(AUTH_CODE_KEYS, code)) {
    return translate(AUTH_CODE_KEYS[code]);
  }
  if (typeof message !== "string" || message === "") return translate("errors.generic");
  const lowered = message.toLowerCase();
  const match = AUTH_MESSAGE_KEYS.find(([part]) => lowered.includes(part));
  return match ? translate(match[1]) : message;
}
