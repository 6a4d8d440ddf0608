import { describe, expect, it } from "vitest";
import { routeTobbinQuestion, type QuestionRoute } from "./routeQuestion";

const projects = [
  { id: "p-sito", name: "Sito" },
  { id: "p-app", name: "App" },
  { id: "p-c", name: "C++" },
  { id: "p-blank", name: "  " },
];

describe("routeTobbinQuestion", () => {
  const cases: [string, string | null, QuestionRoute][] = [
    ["Come va il Sito?", null, { kind: "project", projectId: "p-sito", consultedProjectIds: [] }],
    // a name is a whole word, not part of one
    ["Chi usa la Applicazione?", null, { kind: "personal", consultedProjectIds: [] }],
    ["Novità su sito e app?", null, { kind: "personal", consultedProjectIds: ["p-sito", "p-app"] }],
    ["Aggiorna il Sito usando App", null, { kind: "project", projectId: "p-sito", consultedProjectIds: ["p-app"] }],
    ["Confronta Sito e App", null, { kind: "personal", consultedProjectIds: ["p-sito", "p-app"] }],
    // a comparison naming a single project is about that project
    ["Confronta le settimane del Sito", null, { kind: "project", projectId: "p-sito", consultedProjectIds: [] }],
    ["Cosa manca in questo progetto?", "p-app", { kind: "project", projectId: "p-app", consultedProjectIds: [] }],
    ["Crea un nuovo task per il logo", "p-sito", { kind: "project", projectId: "p-sito", consultedProjectIds: [] }],
    ["Crea un nuovo task per il logo", null, { kind: "ask" }],
    ["Cosa manca in questo progetto?", "p-unknown", { kind: "ask" }],
    // names are literal text, not patterns
    ["Il build di C++ è rotto", null, { kind: "project", projectId: "p-c", consultedProjectIds: [] }],
    ["Cosa faccio oggi?", "p-sito", { kind: "personal", consultedProjectIds: [] }],
  ];
  it.each(cases)("%s (on screen: %s)", (message, picker, route) => {
    expect(routeTobbinQuestion(message, projects, picker)).toEqual(route);
  });
});
