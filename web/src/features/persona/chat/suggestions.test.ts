import { describe, expect, it } from "vitest";
import { draftText } from "./Composer";
import { chatSuggestions, outgoingQuestion, WELCOME_STARTERS } from "./suggestions";

describe("the chat's suggestions", () => {
  it.each([
    { project: "Casa", follow: "Come va Casa", question: "Come sta andando Casa? Cosa serve per andare avanti?" },
    { project: null, follow: "La squadra", question: "Su cosa sta lavorando la squadra?" },
  ])("follow the scope's project ($project) or the team", ({ project, follow, question }) => {
    const suggestions = chatSuggestions(project);
    expect(suggestions.map((suggestion) => suggestion.id)).toEqual([
      "briefing",
      "createTask",
      "today",
      "problems",
      "deadlines",
      "reply",
      "follow",
      "guide",
    ]);
    expect(suggestions.find((suggestion) => suggestion.id === "follow")).toMatchObject({ label: follow, question });
  });

  it("ask nothing for the two that start something else, and every starter chooses one", () => {
    const suggestions = chatSuggestions(null);
    expect(suggestions.filter((suggestion) => !suggestion.question).map((s) => s.intent)).toEqual([
      "createTask",
      "guide",
    ]);
    const ids = new Set(suggestions.map((suggestion) => suggestion.id));
    expect(WELCOME_STARTERS.every((starter) => ids.has(starter.suggestion))).toBe(true);
  });

  it.each([
    { draft: "  Ordina le tegole  ", creating: true, sent: "Crea un nuovo task e proponimelo: Ordina le tegole" },
    { draft: "A che punto siamo?", creating: false, sent: "A che punto siamo?" },
  ])("sends $sent", ({ draft, creating, sent }) => {
    expect(outgoingQuestion(draft, creating)).toBe(sent);
  });

  it("cuts a dictated draft of 5000 characters to 4000", () => {
    expect(draftText("a".repeat(5000))).toHaveLength(4000);
  });
});
