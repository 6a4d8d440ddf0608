import { describe, expect, it } from "vitest";
import { phaseFailureText } from "./phaseFailure";
import { redactSecrets } from "./secretRedaction";

describe("secrets in failure texts", () => {
  it.each([
    ["Authorization: Bearer abcdefghijklmnop", "Authorization: Bearer [redacted]"],
    ["api_key=sk-live-123456 failed", "api_key=[redacted] failed"],
    ['{"password": "hunter22"}', '{"password": "[redacted]"}'],
    ["git fetch https://bob:s3cret@example.test/r.git", "git fetch https://[redacted]@example.test/r.git"],
    ["token ghp_abcdefghijklmnopqrstu leaked", "token [redacted] leaked"],
    ["sk-ant-REDACTME1234567890 rejected", "[redacted] rejected"],
    [
      "commit 3f798fe1c0ffee0123456789abcdef0123456789 failed",
      "commit 3f798fe1c0ffee0123456789abcdef0123456789 failed",
    ],
    ["sessionKey task:1 expired", "sessionKey task:1 expired"],
  ])("%s", (text, redacted) => {
    expect(redactSecrets(text)).toBe(redacted);
  });
});

describe("the phase failure comment", () => {
  it("names the phase, the error without its secrets, and is cut to 5 000 characters", () => {
    expect(phaseFailureText("Preparazione", new Error("token=abcd1234 scaduto"))).toBe(
      "Preparazione non completata.\n\nErrore: token=[redacted] scaduto",
    );
    expect(phaseFailureText("Verifica", new Error("x".repeat(6000)))).toHaveLength(5000);
    expect(phaseFailureText("Verifica", null)).toBe(
      "Verifica non completata.\n\nErrore: Errore senza dettagli disponibili.",
    );
  });
});
