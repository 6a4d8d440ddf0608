import { describe, expect, it } from "vitest";
import { translate } from "@/platform/i18n/translator";
import { agentErrorMessage } from "./agentErrorMessage";

describe("agentErrorMessage", () => {
  it.each([
    ["a string", "Il CLI non risponde", "Il CLI non risponde"],
    ["an Error", new Error("git non trovato"), "git non trovato"],
    ["a message record", { message: "rifiutato" }, "rifiutato"],
  ])("shows %s as it is", (_, error, expected) => {
    expect(agentErrorMessage(error)).toBe(expected);
  });

  it.each([
    ["an empty string", ""],
    ["a blank message", new Error("   ")],
    ["a record without a message", { code: 1 }],
    ["undefined", undefined],
  ])("falls back for %s", (_, error) => {
    expect(agentErrorMessage(error)).toBe(translate("workspace.agentsUnavailable"));
    expect(agentErrorMessage(error, "Nessun agente")).toBe("Nessun agente");
  });

  it("rewrites a failed quality review and keeps the lines after it", () => {
    const translated = translate("errors.agentQualityReviewFailed");
    expect(agentErrorMessage("Quality control: unresolved defects after bounded review\n- test rosso\n- lint")).toBe(
      `${translated}\n- test rosso\n- lint`,
    );
    expect(
      agentErrorMessage(new Error("Quality control: correction made no progress; unresolved defects remain")),
    ).toBe(translated);
  });

  it("leaves other quality-control lines alone", () => {
    const text = "Quality control: unresolved defects after bounded review (3)\nx";
    expect(agentErrorMessage(text)).toBe(text);
  });
});
