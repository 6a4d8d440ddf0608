import { describe, expect, it } from "vitest";
import { checkPersonaSources, linkTargets, type PersonaKnowledge } from "./personaSources";

const knowledge: PersonaKnowledge = {
  readerIds: ["u2", "u1"],
  sources: [
    { id: "task:1", content_hash: "h1", href: "/projects/p?task=1" },
    { id: "project:p", content_hash: "h2", href: "/projects/p/overview" },
  ],
};

describe("the persona's sources before it publishes", () => {
  it("finds inline links, autolinks and link definitions", () => {
    expect(linkTargets("Vedi [il task](/a) e <https://b.example> e [rif][x].\n\n[x]: /c")).toEqual([
      "/a",
      "https://b.example",
      "/c",
    ]);
  });

  it.each<[string, PersonaKnowledge | null, string, string | null]>([
    ["cites its own sources", { ...knowledge, readerIds: ["u1", "u2"] }, "[Task](/projects/p?task=1)", null],
    ["a link by reference to a source", knowledge, "[Task][T]\n\n[t]: /projects/p/overview", null],
    [
      "the knowledge could not be read again",
      null,
      "x",
      "Non è stato possibile verificare le fonti di Tobbin prima della pubblicazione.",
    ],
    [
      "another reader joined",
      { ...knowledge, readerIds: ["u1", "u2", "u3"] },
      "x",
      "Le fonti o i permessi dei lettori sono cambiati. Il contributo di Tobbin non è stato pubblicato: ripeti la richiesta.",
    ],
    [
      "a source changed",
      { ...knowledge, sources: [{ ...knowledge.sources[0], content_hash: "new" }, knowledge.sources[1]] },
      "x",
      "Le fonti o i permessi dei lettori sono cambiati. Il contributo di Tobbin non è stato pubblicato: ripeti la richiesta.",
    ],
    [
      "a link outside the knowledge",
      knowledge,
      "Vedi [qui](https://altrove.example)",
      "Tobbin ha citato una fonte non presente nella conoscenza condivisa. Il contributo non è stato pubblicato.",
    ],
  ])("%s", (_, current, text, refusal) => {
    const check = () => checkPersonaSources(knowledge, current, text);
    if (refusal) expect(check).toThrow(refusal);
    else expect(check).not.toThrow();
  });
});
