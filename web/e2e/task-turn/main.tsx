// A page that runs one task's agent work through the browser road: the
// recorded project turn, the scripted agent behind "/__pi", and the check
// that claimed work really changed the folder (?cwd=...), for the
// end-to-end test. The chat messages are kept in the page.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useState, type FormEvent } from "react";
import { createRoot } from "react-dom/client";
import {
  runVerifiedTurns,
  sequenceTurnRunner,
  type AgentTurnEntry,
  type ProjectRunContext,
  type ProjectTurnServices,
} from "@/features/agent-runs";
import { runAgentTurn } from "@/features/agents";
import { gitSnapshot } from "@/features/git";
import type { NewAiMessage, TaskRecord } from "@/features/tasks";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

type WorkState = "idle" | "running" | "done" | "failed";

const cwd = new URLSearchParams(window.location.search).get("cwd") ?? "";
const sender = { id: "u1", full_name: "Ada", email: "ada@example.org", avatar: null };
const context: ProjectRunContext = {
  accountId: "acc",
  userId: "u1",
  projectId: "p1",
  projectName: "Sito",
  projectDescription: null,
  localPath: cwd,
  sender,
};
const agent: AgentTurnEntry = {
  id: "builder",
  name: "Builder",
  provider: "scripted",
  model: "scripted",
  skillBodies: [],
  capabilityProfile: {},
};
const task = { id: "t1", name: "Note", status: "todo" } as TaskRecord;

function TaskTurnPage() {
  const [message, setMessage] = useState("");
  const [messages, setMessages] = useState<NewAiMessage[]>([]);
  const [state, setState] = useState<WorkState>("idle");
  const [outcome, setOutcome] = useState("");

  const services: ProjectTurnServices = {
    saveMessage: async (saved) => setMessages((current) => [...current, saved]),
    prepare: async (_context, request, folder) => ({
      purpose: "operational_development",
      input: {
        sessionKey: request.cliConversationId ?? request.sessionKey,
        message: request.message,
        cwd: folder,
        provider: request.provider,
        model: request.model,
        mode: request.mode,
        taskId: task.id,
      },
      mcpSpecs: [],
      lessons: [],
    }),
    startLearningRun: async () => null,
    finishLearningRun: async () => undefined,
    sendTurn: (_purpose, input, onEvent) => runAgentTurn(input, onEvent),
    mirror: () => undefined,
    isAborted: () => false,
  };

  const send = async (event: FormEvent) => {
    event.preventDefault();
    setMessages([]);
    setState("running");
    const chatId = `chat-${crypto.randomUUID()}`;
    try {
      const result = await runVerifiedTurns(
        { chatId, message, mode: "agent", cwd, gitEnabled: true, turns: [agent] },
        {
          snapshot: gitSnapshot,
          runTurn: sequenceTurnRunner(
            context,
            { sessionKey: chatId, requestMessage: message, task, mode: "agent" },
            services,
          ),
          isAborted: () => false,
        },
      );
      setOutcome(result.lastContent);
      setState("done");
    } catch (failure) {
      setOutcome(failure instanceof Error ? failure.message : String(failure));
      setState("failed");
    }
  };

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
      <ol aria-label="Chat">
        {messages.map((saved, index) => (
          <li key={index} data-role={saved.role}>
            {saved.content}
          </li>
        ))}
      </ol>
      <p data-testid="work-state">{state}</p>
      {state === "done" ? <p role="status">{outcome}</p> : null}
      {state === "failed" ? <p role="alert">{outcome}</p> : null}
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<TaskTurnPage />);
