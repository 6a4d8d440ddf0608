import { describe, expect, it, vi } from "vitest";
import { previousResultsBlock, runAgentSequence, type AgentTurnEntry, type SequenceTurn } from "./agentSequence";
import { runAgentWork, runVerifiedTurns, type VerifiedWorkServices, type WatchedComment } from "./verifiedWork";
import { startsWithNoChangeMarker, type CheckedSnapshot } from "./workVerification";

const agent = (name: string, id: string | null = name.toLowerCase(), efficiency?: number): AgentTurnEntry => ({
  id,
  name,
  provider: "scripted",
  model: "echo",
  skillBodies: [],
  capabilityProfile: efficiency === undefined ? {} : { token_efficiency: efficiency },
});

const clean: CheckedSnapshot = { head: "abc", files: [], diff: "" };
const changed: CheckedSnapshot = { head: "abc", files: [{ path: "a.txt", status: " M" }], diff: "+x" };

function services(answers: Array<{ content: string; usedWriteTools?: boolean }>, snapshots: CheckedSnapshot[]) {
  const turns: SequenceTurn[] = [];
  const made: VerifiedWorkServices = {
    snapshot: vi.fn(async () => snapshots.shift() ?? clean),
    runTurn: async (turn) => {
      turns.push(turn);
      const answer = answers.shift() ?? { content: "" };
      return { content: answer.content, usedWriteTools: answer.usedWriteTools ?? false };
    },
    isAborted: () => false,
  };
  return { made, turns };
}

const options = { chatId: "chat", message: "Fai la pagina", mode: "agent" as const, cwd: "/w", gitEnabled: true };

describe("the no-change marker", () => {
  it.each([
    ["**nessuna modifica necessaria**: il modulo c’è già", true],
    ["> No file changes needed: done before", true],
    ["  `KEINE DATEIÄNDERUNGEN NÖTIG`", true],
    ["aucune modification de fichiers necessaire", true],
    ["Ho aggiunto la pagina. NESSUNA MODIFICA NECESSARIA", false],
  ])("%s", (text, accepted) => {
    expect(startsWithNoChangeMarker(text)).toBe(accepted);
  });
});

describe("the work check", () => {
  it("accepts at once a turn that changed the folder", async () => {
    const { made, turns } = services([{ content: "Fatto" }], [clean, changed]);
    await runVerifiedTurns({ ...options, turns: [agent("Ada")] }, made);
    expect(turns).toHaveLength(1);
  });

  it("gives an agent that only describes changes two corrective turns, then fails with three attempts", async () => {
    const { made, turns } = services([{ content: "Ho fatto tutto" }, { content: "Fatto" }, { content: "Fatto!" }], []);
    await expect(runVerifiedTurns({ ...options, turns: [agent("Ada")] }, made)).rejects.toThrow(
      "L’agente ha dichiarato di aver finito ma non ha modificato nessun file (3 tentativi). La task resta da rivedere.",
    );
    expect(turns.map((turn) => turn.cliConversationId)).toEqual(["chat:agent:ada", "chat:agent:ada", "chat:agent:ada"]);
    expect(turns[1].message).toContain("Verifica Plinthwick (tentativo 1 di 2)");
    expect(turns[2].message).toContain("Verifica Plinthwick (tentativo 2 di 2)");
  });

  it("counts a write tool or the no-change marker as done, and skips the check in ask mode or without git", async () => {
    for (const answer of [
      { content: "ok", usedWriteTools: true },
      { content: "NESSUNA MODIFICA NECESSARIA: c’è già" },
    ]) {
      const { made, turns } = services([answer], []);
      await runVerifiedTurns({ ...options, turns: [agent("Ada")] }, made);
      expect(turns).toHaveLength(1);
    }
    for (const variant of [{ mode: "ask" as const }, { gitEnabled: false }, { cwd: null }]) {
      const { made } = services([{ content: "parole" }], []);
      await runVerifiedTurns({ ...options, ...variant, turns: [agent("Ada")] }, made);
      expect(made.snapshot).not.toHaveBeenCalled();
    }
  });

  it("stops before a turn when the run was aborted", async () => {
    const { made } = services([], []);
    made.isAborted = () => true;
    await expect(runVerifiedTurns({ ...options, turns: [agent("Ada")] }, made)).rejects.toThrow(
      "Esecuzione interrotta",
    );
  });
});

describe("several agents", () => {
  it("tells each agent its turn and what the earlier ones answered", async () => {
    const messages: string[] = [];
    await runAgentSequence({
      chatId: "chat",
      requestMessage: "Fai la pagina",
      turns: [agent("Ada"), null, agent("Bo", null), agent("Cy")],
      runTurn: async (turn) => {
        messages.push(turn.message);
        return { content: `risultato di ${turn.entry.name}`, usedWriteTools: false };
      },
    });
    expect(messages[0]).toBe(
      "Fai la pagina\n\nSei l’agente Ada. Questo è il turno 1 di 3: fai la tua parte con le tue skill.\nAltri agenti continueranno dopo di te sullo stesso branch; non fare il lavoro che non ti compete.",
    );
    expect(messages[2].split("\n")).toEqual([
      "Turno 3 di 3. Sei l’agente Cy.",
      "I colleghi precedenti (Ada, Bo) hanno già lavorato sui file di questa task.",
      "Continua da dove hanno lasciato: fai la tua parte, non rifare il lavoro già a posto.",
      "",
      "Risultati degli agenti precedenti:",
      "### Ada",
      "risultato di Ada",
      "",
      "### Bo",
      "risultato di Bo",
      "",
      "Richiesta originale:",
      "Fai la pagina",
    ]);
  });

  it("keeps earlier results within the budget and gives an identical hand-off once to efficient agents", () => {
    const long = "x".repeat(9000);
    const block = previousResultsBlock(
      [
        { agentName: "Ada", text: long },
        { agentName: "Bo", text: "uguale" },
        { agentName: "Cy", text: "uguale" },
      ],
      34,
    );
    expect(block).toContain(`### Ada\n${"x".repeat(8000)}\n… [risultato troncato]`);
    expect(block).toContain("Stesso contenuto già riportato da Bo; usa quel risultato completo.");
    expect(
      previousResultsBlock(
        [
          { agentName: "Bo", text: "uguale" },
          { agentName: "Cy", text: "uguale" },
        ],
        10,
      ),
    ).toContain("### Cy\nuguale");
  });
});

describe("comments during a run", () => {
  const comment = (id: string, content: string, agentId: string | null = null): WatchedComment => ({
    id,
    content,
    updated_at: "2026-01-01",
    author_agent_id: agentId,
  });

  it("runs once more, with the fixed message, when a teammate comments; never for an agent's comment", async () => {
    const readings = [[comment("c1", "prima")], [comment("c1", "prima"), comment("c2", "nota dell'agente", "ag")]];
    const quiet = services([{ content: "ok", usedWriteTools: true }], []);
    await runAgentWork({ ...options, turns: [agent("Ada")], loadComments: async () => readings.shift()! }, quiet.made);
    expect(quiet.turns).toHaveLength(1);

    const busyReadings = [
      [comment("c1", "prima")],
      [comment("c1", "prima"), comment("c3", "aggiungi il logo")],
      [comment("c1", "prima"), comment("c3", "aggiungi il logo")],
    ];
    const busy = services(
      [
        { content: "ok", usedWriteTools: true },
        { content: "ok", usedWriteTools: true },
      ],
      [],
    );
    await runAgentWork(
      { ...options, turns: [agent("Ada")], loadComments: async () => busyReadings.shift()! },
      busy.made,
    );
    expect(busy.turns.map((turn) => turn.message)).toEqual([
      "Fai la pagina",
      "Sono arrivati commenti nuovi o modificati durante il Run. Analizza il contesto aggiornato, completa le richieste mancanti e verifica il risultato.",
    ]);
  });
});
