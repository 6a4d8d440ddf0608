// A page that runs one agent turn through the browser road ("/__pi") and
// shows its transcript as the events stream in, for the end-to-end test.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useState, type FormEvent } from "react";
import { createRoot } from "react-dom/client";
import { applyTranscriptEvent, runAgentTurn, type TranscriptEntry } from "@/features/agents";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

type TurnState = "idle" | "running" | "done" | "failed";

function entryText(entry: TranscriptEntry): string {
  if (entry.kind === "activity") return entry.label;
  if (entry.kind === "toolError") return `${entry.name}: ${entry.text}`;
  return entry.text;
}

function TurnPage() {
  const [message, setMessage] = useState("");
  const [entries, setEntries] = useState<TranscriptEntry[]>([]);
  const [state, setState] = useState<TurnState>("idle");
  const [outcome, setOutcome] = useState("");

  const send = async (event: FormEvent) => {
    event.preventDefault();
    setEntries([]);
    setState("running");
    try {
      const text = await runAgentTurn({ sessionKey: `e2e-${crypto.randomUUID()}`, message }, (agentEvent) =>
        setEntries((current) => applyTranscriptEvent(current, agentEvent)),
      );
      setOutcome(text);
      setState("done");
    } catch (failure) {
      setOutcome(failure instanceof Error ? failure.message : String(failure));
      setState("failed");
    }
  };

  const shown = entries.filter((entry) => !(entry.kind === "text" && entry.text === ""));
  return (
    <main>
      <form onSubmit={send}>
        <label>
          Messaggio
          <textarea value={message} onChange={(event) => setMessage(event.target.value)} />
        </label>
        <button type="submit" disabled={state === "running"}>
          Invia
        </button>
      </form>
      <ol aria-label="Trascrizione">
        {shown.map((entry, index) => (
          <li key={index} data-kind={entry.kind}>
            {entryText(entry)}
          </li>
        ))}
      </ol>
      <p data-testid="turn-state">{state}</p>
      {state === "done" ? <p role="status">{outcome}</p> : null}
      {state === "failed" ? <p role="alert">{outcome}</p> : null}
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<TurnPage />);
