// The room chat's agent answers on real parts, for a signed-in user in a room
// (?email=&password=&account=&room=&people=<JSON list of {id, name, kind}>&reached=<ids>):
// a message sent here is routed and answered by the room's agents through the
// stand-in shell on the agent host's scripted agent and the backend's room
// function; the page lists the conversation, who is answering and the error.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { useEffect, useState, useSyncExternalStore, type FormEvent } from "react";
import { isAgentTyping, subscribeAgentTyping } from "@/features/room-chat/model/agentTyping";
import { useRoomAgentReplies } from "@/features/room-chat/model/useRoomAgentReplies";
import type { ChatMessage } from "@/features/room-chat/model/chatStore";
import type { RoomPerson } from "@/features/room-chat/model/agentReplies";
import { backendClient } from "@/platform/backend";
import { postAgentHost } from "@/platform/shell/agentHost";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { inMemoryStore, installStandInShell, standInPromptStream } from "../standInShell";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const accountId = query.get("account") ?? "";
const roomId = query.get("room") ?? "";
const people = JSON.parse(query.get("people") ?? "[]") as RoomPerson[];
const reached = (query.get("reached") ?? "").split(",").filter(Boolean);

installStandInShell({
  ...inMemoryStore(),
  pi_catalog: () => postAgentHost("catalog", {}),
  pi_list_global_skills: () => postAgentHost("listGlobalSkills", {}),
});
standInPromptStream();

function Room({ selfId }: { selfId: string }) {
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [draft, setDraft] = useState("");
  const [error, setError] = useState<string | null>(null);
  const agents = useRoomAgentReplies(
    `${accountId}:${selfId}:${roomId}`,
    accountId,
    roomId,
    people,
    (reply) => setMessages((current) => [...current, reply]),
    setError,
  );
  const send = (event: FormEvent) => {
    event.preventDefault();
    const message: ChatMessage = { id: crypto.randomUUID(), senderId: selfId, text: draft, at: Date.now() };
    const next = [...messages, message];
    setMessages(next);
    setError(null);
    setDraft("");
    agents.ask(message, next, reached);
  };
  const asking = useSyncExternalStore(subscribeAgentTyping, () =>
    people.some((person) => isAgentTyping(accountId, roomId, person.id)),
  );
  const nameOf = (id: string) => people.find((person) => person.id === id)?.name ?? "Tu";
  return (
    <main>
      <form onSubmit={send}>
        <label>
          Messaggio
          <textarea value={draft} onChange={(event) => setDraft(event.target.value)} />
        </label>
        <button type="submit">Invia</button>
      </form>
      <ol aria-label="Conversazione">
        {messages.map((message) => (
          <li key={message.id} data-sender={message.senderId} data-id={message.id}>
            {nameOf(message.senderId)}: {message.text}
          </li>
        ))}
      </ol>
      <p data-testid="asking">{asking ? "sì" : "no"}</p>
      <p data-testid="thinking">{agents.thinking.map(nameOf).join(", ")}</p>
      {error ? <p role="alert">{error}</p> : null}
    </main>
  );
}

function RoomPage() {
  const [selfId, setSelfId] = useState<string | null>(null);
  useEffect(() => {
    void backendClient.auth
      .signInWithPassword({ email: query.get("email") ?? "", password: query.get("password") ?? "" })
      .then(({ data }) => setSelfId(data.user?.id ?? null));
  }, []);
  return selfId ? <Room selfId={selfId} /> : null;
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<RoomPage />));
