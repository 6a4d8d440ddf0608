import { describe, expect, it } from "vitest";
import { parseProjectDocument, type DocumentHeader } from "@/features/project-documents";
import { analysisProblems, analysisStatusOf, nextOpenDecision, parseAnalysisDocument } from "./analysisDocument";
import { parsePublishedAnalysis, serializeAnalysisDocument } from "./analysisFile";
import { ANALYSIS_ID, analysisFixture } from "./analysisFixture";
import { applyDecisionReplies, completeAnalysis, replaceSourceDocument, updateRequirements } from "./analysisWorkflow";

type Analysis = ReturnType<typeof analysisFixture>;
const change = (edit: (analysis: Analysis) => void) => {
  const analysis = analysisFixture();
  edit(analysis);
  return analysis;
};

describe("analysis validation", () => {
  it("accepts the fixture and fills the architecture fields of an older analysis", () => {
    expect(analysisProblems(analysisFixture())).toEqual([]);
    const older = change((a) => {
      delete a.architectureStatus;
      delete a.architecturePassages;
    });
    expect(parseAnalysisDocument(older)).toMatchObject({ architectureStatus: "none", architecturePassages: [] });
  });

  it.each([
    [
      "evidence lines that do not hold the quote",
      (a: Analysis) => ((a.requirements[0].evidence![0].startLine = 3), (a.requirements[0].evidence![0].endLine = 3)),
      "Provenienza di R1 non valida.",
    ],
    [
      "evidence past the last line",
      (a: Analysis) => (a.requirements[0].evidence![0].endLine = 9),
      "Provenienza di R1 non valida.",
    ],
    [
      "a duplicate id across chapters",
      (a: Analysis) => (a.requirements[0].acceptanceCriteria[0].id = "D1"),
      "Identificativi dell’analisi duplicati.",
    ],
    [
      "a section not in its source",
      (a: Analysis) => (a.sections[0].text = "altro"),
      "Fonte della sezione section_source_text non valida.",
    ],
    [
      "an unknown section",
      (a: Analysis) => (a.requirements[0].sectionId = "section_x"),
      "Sezione del requisito R1 inesistente.",
    ],
    [
      "a quote outside the section",
      (a: Analysis) => (a.requirements[0].sourceQuote = "Nessuna"),
      "Citazione del requisito R1 non presente nella sezione.",
    ],
    [
      "a recommended option not offered",
      (a: Analysis) => (a.decisions[0].recommended_option = "Dollari"),
      "L’opzione consigliata della decisione D1 deve coincidere con una delle opzioni proposte.",
    ],
    [
      "an answered decision without response",
      (a: Analysis) => (a.decisions[0].status = "answered"),
      "Risposta mancante per D1.",
    ],
    [
      "a reference to a missing criterion",
      (a: Analysis) => (a.decisions[0].related_acceptance_criteria_ids = ["C9"]),
      "Riferimenti della decisione D1 non validi.",
    ],
    [
      "a narrative quote in no document",
      (a: Analysis) => (a.decisions[0].narrativeQuote = "assente"),
      "Citazione della decisione D1 non presente nell’analisi.",
    ],
    [
      "a functional document of an unknown source",
      (a: Analysis) => (a.functionalDocuments[0].sourceId = "x"),
      "Documento di analisi senza fonte: x.",
    ],
    [
      "ready with an open decision",
      (a: Analysis) => (a.status = "ready_for_planning"),
      "Decisioni aperte: torna all’analisi.",
    ],
    [
      "ready with a requirement without criteria",
      (a: Analysis) => {
        a.status = "ready_for_planning";
        a.decisions = [];
        a.requirements[0].acceptanceCriteria = [];
      },
      "Ogni requisito funzionale richiede almeno un criterio di accettazione.",
    ],
    [
      "a blocking decision found irrelevant",
      (a: Analysis) => {
        a.decisions[0].review = {
          verdict: "already_specified",
          rationale: "Già scritto",
          evidence: [{ sourceId: "source_text", quote: "prezzi" }],
          duplicateOf: null,
          reviewedRevision: 2,
          originalBlocking: true,
        };
      },
      "Una decisione non pertinente non può essere bloccante.",
    ],
    [
      "a review after the analysis",
      (a: Analysis) => {
        a.decisions[0].blocking = false;
        a.decisions[0].review = {
          verdict: "duplicate",
          rationale: "Doppia",
          evidence: [{ sourceId: "source_text", quote: "prezzi" }],
          duplicateOf: "D1",
          reviewedRevision: 4,
          originalBlocking: false,
        };
      },
      "La revisione della decisione è successiva all’analisi.",
    ],
  ])("refuses %s", (_name, edit, expected) => {
    expect(analysisProblems(change(edit))).toContain(expected);
    expect(() => parseAnalysisDocument(change(edit))).toThrow(expected);
  });

  it("refuses a decision that is its own duplicate", () => {
    const analysis = change((a) => {
      a.decisions[0].blocking = false;
      a.decisions[0].review = {
        verdict: "duplicate",
        rationale: "Doppia",
        evidence: [{ sourceId: "source_text", quote: "prezzi" }],
        duplicateOf: "D1",
        reviewedRevision: 2,
        originalBlocking: true,
      };
    });
    expect(analysisProblems(analysis)).toEqual(["Riferimento della decisione duplicata non valido."]);
  });
});

describe("analysis status and decisions", () => {
  it.each([
    ["an open functional decision", (a: Analysis) => a, false, "awaiting_decisions"],
    [
      "an open architecture decision only",
      (a: Analysis) => (a.decisions[0].scope = "architecture"),
      false,
      "ready_for_planning",
    ],
    [
      "a rejected decision",
      (a: Analysis) => ((a.decisions[0].status = "rejected"), (a.decisions[0].response = "No")),
      true,
      "completed",
    ],
    ["no requirements", (a: Analysis) => ((a.decisions = []), (a.requirements = [])), false, "draft"],
  ])("with %s the status is computed", (_name, edit, completed, expected) => {
    expect(analysisStatusOf(change(edit as (a: Analysis) => void), completed)).toBe(expected);
  });

  it("answers blocking decisions first, then by priority", () => {
    const analysis = change((a) => {
      const base = a.decisions[0];
      a.decisions = [
        { ...base, decision_id: "low", blocking: false, priority: "critical" },
        { ...base, decision_id: "block", blocking: true, priority: "low" },
      ];
    });
    expect(nextOpenDecision(analysis)?.decision_id).toBe("block");
  });
});

describe("analysis moves", () => {
  const reply = { decisionId: "D1", question: "In quale valuta sono i prezzi?", response: "  Euro ", reject: false };

  it("records an answer and keeps the analysis waiting until the answer is incorporated", () => {
    const answered = applyDecisionReplies(analysisFixture(), [reply]);
    expect(answered.decisions[0]).toMatchObject({ status: "answered", response: "Euro" });
    expect(answered.status).toBe("awaiting_decisions");
    const rejected = applyDecisionReplies(analysisFixture(), [{ ...reply, reject: true }]);
    expect(rejected.decisions[0].status).toBe("rejected");
    expect(rejected.status).toBe("ready_for_planning");
  });

  it.each([
    [
      "a changed question",
      [{ ...reply, question: "Altra domanda?" }],
      "Una domanda è cambiata. Verifica la risposta prima di salvare.",
    ],
    ["the same decision twice", [reply, reply], "La stessa decisione compare più volte."],
    ["a blank response", [{ ...reply, response: "  " }], "Ogni decisione inviata richiede una risposta valida."],
    [
      "an unknown decision",
      [{ ...reply, decisionId: "D9" }],
      "Una decisione è già stata modificata. Verifica le risposte prima di salvare.",
    ],
  ])("refuses a reply with %s", (_name, replies, expected) => {
    expect(() => applyDecisionReplies(analysisFixture(), replies)).toThrow(expected);
  });

  it("completes only an analysis ready for planning", () => {
    expect(() => completeAnalysis(analysisFixture())).toThrow("Completa prima le decisioni dell’analisi.");
    const ready = applyDecisionReplies(analysisFixture(), [{ ...reply, reject: true }]);
    expect(completeAnalysis(ready).status).toBe("completed");
  });

  it("replaces requirements and documents on the current revision only", () => {
    const edited = { ...analysisFixture().requirements[0], text: "Il menu mostra i prezzi in euro" };
    expect(updateRequirements(analysisFixture(), [edited], 3).requirements[0].text).toBe(edited.text);
    expect(() => updateRequirements(analysisFixture(), [edited], 2)).toThrow(
      "L’analisi è cambiata: riapri l’editor prima di salvare.",
    );
    expect(() => updateRequirements(analysisFixture(), [{ ...edited, id: "R9" }], 3)).toThrow("Requisito inesistente.");
    const rewritten = replaceSourceDocument(analysisFixture(), "functionalDocuments", "source_text", "# Nuovo");
    expect(rewritten.functionalDocuments).toEqual([{ sourceId: "source_text", text: "# Nuovo" }]);
    expect(() => replaceSourceDocument(analysisFixture(), "functionalDocuments", "source_text", " ")).toThrow(
      "Inserisci il testo Markdown prima di salvare.",
    );
  });
});

describe("the analysis file", () => {
  const header: DocumentHeader = {
    format: "project-document-v1",
    kind: "analysis",
    documentId: ANALYSIS_ID,
    baseRevision: 2,
    manifestHash: "b".repeat(64),
  };
  const review = [{ sourceId: "source_text", outcome: "analyzed" as const, rationale: "Fonte principale" }];
  const answered = () =>
    applyDecisionReplies(analysisFixture(), [
      { decisionId: "D1", question: "In quale valuta sono i prezzi?", response: "Euro", reject: false },
    ]);

  it("keeps sources out of the file and reads back to the same analysis", () => {
    const analysis = answered();
    const markdown = serializeAnalysisDocument(analysis, header, review);
    const { document } = parseProjectDocument(markdown);
    expect(document.sources).toBeUndefined();
    expect(document.sections).toEqual([{ id: "section_source_text", sourceId: "source_text", title: "analisi.md" }]);
    const back = parsePublishedAnalysis(markdown, analysis, header, true);
    expect(back.decisions).toEqual(analysis.decisions);
    expect(back.requirements).toEqual(analysis.requirements);
    expect(back.status).toBe("awaiting_decisions");
  });

  const writtenBack = (edit: (a: Analysis) => void, base = answered()) => {
    const file = structuredClone(base);
    edit(file);
    return parsePublishedAnalysis(serializeAnalysisDocument(file, header, review), base, header, true);
  };

  it("puts back an answered decision an agent dropped after incorporating it", () => {
    const back = writtenBack((a) => {
      a.decisions = [];
      a.requirements[0].text = "Il menu mostra i prezzi in euro";
    });
    expect(back.decisions).toHaveLength(1);
    expect(back.decisions[0]).toMatchObject({ decision_id: "D1", status: "resolved", response: "Euro" });
    expect(back.status).toBe("ready_for_planning");
  });

  it.each([
    [
      "drops a decision and changes nothing",
      (a: Analysis) => (a.decisions = []),
      "Conserva lo storico delle decisioni e delle risposte.",
    ],
    [
      "resolves a decision without changing the requirements",
      (a: Analysis) => (a.decisions[0].status = "resolved"),
      "Incorpora la risposta nei requisiti prima di risolvere la decisione.",
    ],
    [
      "drops a criterion",
      (a: Analysis) => {
        a.requirements[0].acceptanceCriteria = [{ id: "C2", text: "Altro" }];
        a.decisions[0].related_acceptance_criteria_ids = [];
      },
      "Conserva gli identificativi dei requisiti e dei criteri esistenti.",
    ],
    [
      "renames a section",
      (a: Analysis) => (a.sections[0].id = "section_other"),
      "Conserva le sezioni di provenienza delle fonti.",
    ],
    [
      "cites a requirement without its evidence",
      (a: Analysis) => delete a.requirements[0].evidence,
      "Il requisito R1 richiede una citazione primaria con posizione e hash della fonte.",
    ],
  ])("refuses a file that %s", (_name, edit, expected) => {
    expect(() => writtenBack(edit as (a: Analysis) => void)).toThrow(expected);
  });

  it("refuses a file of another document or revision", () => {
    const markdown = serializeAnalysisDocument(answered(), { ...header, baseRevision: 1 }, review);
    expect(() => parsePublishedAnalysis(markdown, answered(), header, true)).toThrow(
      "Identità, fonti o revisione di base dell’analisi non corrispondono alla richiesta.",
    );
  });

  it("keeps the user's rejection", () => {
    const rejected = applyDecisionReplies(analysisFixture(), [
      { decisionId: "D1", question: "In quale valuta sono i prezzi?", response: "No", reject: true },
    ]);
    expect(() => writtenBack((a) => (a.decisions[0].status = "pending"), rejected)).toThrow(
      "Conserva le decisioni rifiutate dall’utente.",
    );
  });
});
