import { describe, expect, it } from "vitest";
import {
  blankProjectProblems,
  initialWizardState,
  keptTemplateId,
  localDateText,
  localFolderProblem,
  NEW_PROJECT_DRAFT_KEY,
  readNewProjectDraft,
  saveNewProjectDraft,
} from "./wizard";

function storageWith(value: string | null): Storage {
  window.sessionStorage.clear();
  if (value !== null) window.sessionStorage.setItem(NEW_PROJECT_DRAFT_KEY, value);
  return window.sessionStorage;
}

describe("new project draft", () => {
  it.each([
    ["not JSON", "{", null],
    ["an array", "[]", null],
    ["without the git switch", '{"open":true,"mode":"csv"}', null],
    ["of another mode", '{"open":true,"mode":"wizard","gitEnabled":true}', null],
    ["a CSV form", '{"open":true,"mode":"csv","gitEnabled":false}', { open: true, mode: "csv", gitEnabled: false }],
  ])("reads %s", (_label, stored, expected) => {
    expect(readNewProjectDraft(storageWith(stored))).toEqual(expected);
  });

  it("keeps an open form and removes a closed dialog on the choice", () => {
    const storage = storageWith(null);
    saveNewProjectDraft({ open: true, mode: "template", gitEnabled: false }, storage);
    expect(readNewProjectDraft(storage)).toEqual({ open: true, mode: "template", gitEnabled: false });
    saveNewProjectDraft({ open: false, mode: "pick", gitEnabled: false }, storage);
    expect(storage.getItem(NEW_PROJECT_DRAFT_KEY)).toBeNull();
  });

  it("ignores a storage that refuses to write", () => {
    const refusing = {
      setItem: () => {
        throw new Error("quota");
      },
    } as unknown as Storage;
    expect(() => saveNewProjectDraft({ open: true, mode: "blank", gitEnabled: true }, refusing)).not.toThrow();
  });

  it.each([
    ["no draft", null, false, { mode: "pick", gitEnabled: true }],
    ["a closed draft", { open: false, mode: "blank", gitEnabled: false }, false, { mode: "pick", gitEnabled: true }],
    ["an open CSV form", { open: true, mode: "csv", gitEnabled: false }, false, { mode: "csv", gitEnabled: false }],
    [
      "an analysis in a browser",
      { open: true, mode: "ai", gitEnabled: false },
      false,
      { mode: "pick", gitEnabled: true },
    ],
    [
      "an analysis on the desktop",
      { open: true, mode: "ai", gitEnabled: false },
      true,
      { mode: "ai", gitEnabled: false },
    ],
  ] as const)("opens from %s", (_label, draft, desktop, expected) => {
    expect(initialWizardState(draft, desktop)).toEqual(expected);
  });
});

describe("new project forms", () => {
  it("asks for a folder only on the desktop, blanks counting as none", () => {
    expect(localFolderProblem("  ", true)).toBe("projects.localPathRequired");
    expect(localFolderProblem("/home/ada/site", true)).toBeNull();
    expect(localFolderProblem("", false)).toBeNull();
  });

  it.each([
    ["a blank name", { name: "  ", description: "" }, { name: "projectReuse.nameRequired" }],
    ["a name of 201 characters", { name: "a".repeat(201), description: "" }, { name: "projectReuse.nameRequired" }],
    [
      "a description of 2001 characters",
      { name: "Sito", description: "d".repeat(2001) },
      { description: "projects.descriptionTooLong" },
    ],
    ["the longest name and description", { name: "a".repeat(200), description: "d".repeat(2000) }, {}],
  ])("checks %s", (_label, fields, expected) => {
    expect(blankProjectProblems(fields)).toEqual(expected);
  });

  it("keeps the chosen template while it is listed, else takes the first", () => {
    expect(keptTemplateId("b", [{ id: "a" }, { id: "b" }])).toBe("b");
    expect(keptTemplateId("gone", [{ id: "a" }])).toBe("a");
    expect(keptTemplateId("gone", [])).toBe("");
  });

  it("starts a template on today's local date", () => {
    expect(localDateText(new Date(2026, 0, 5, 23, 30))).toBe("2026-01-05");
  });
});
