import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { TOBBIN_GUIDE_EVENT } from "../guide/guides";
import type { NotificationCentre } from "../updates/useNotificationCentre";
import { askTobbin, questionText, type ConversationServices, type MessageRow } from "./conversation";
import { PersonaChatPanel } from "./PersonaChatPanel";
import { useConversation, type MessageStore } from "./useConversation";

const PROJECT = "9d0c1a52-1111-4a4e-9d54-1f2a3b4c5d6e";
const row = (id: string, role: string, content: string, extra: Partial<MessageRow> = {}): MessageRow => ({
  id,
  role,
  content,
  created_at: new Date().toISOString(),
  project_id: PROJECT,
  ...extra,
});

/** A backend whose job goes pending, running, then `ending` with the answer `answer`. */
function services(overrides: Partial<ConversationServices> = {}, answer = "La fattura è pronta.") {
  let reads = 0;
  const calls: { enqueued: Record<string, unknown>[]; claimed: unknown[][]; temporary: Record<string, unknown>[] } = {
    enqueued: [],
    claimed: [],
    temporary: [],
  };
  const given: ConversationServices = {
    desktop: () => true,
    projects: async () => [{ id: PROJECT, name: "Fatture" }],
    selection: async () => ({
      provider: "scripted",
      model: "m",
      agentId: "a",
      capabilityProfile: null,
      qualityReview: null,
    }),
    enqueue: async (request) => {
      calls.enqueued.push(request);
      return { jobId: "job-1", userMessage: row(String(request.id), "user", String(request.question)) };
    },
    openTemporaryTask: async (args) => {
      calls.temporary.push(args);
      return { id: "tmp-task" };
    },
    claim: async (...args) => void calls.claimed.push(args),
    jobState: async () => {
      reads += 1;
      if (reads === 1) return { status: "pending", error: null, message_id: null, captured_at: null };
      if (reads === 2) return { status: "running", error: null, message_id: null, captured_at: null };
      return { status: "completed", error: null, message_id: "answer-1", captured_at: "2026-12-17T08:00:00Z" };
    },
    message: async (id) =>
      row(id, "assistant", answer, { citations: [{ id: "task:x", title: "Fattura", href: "/projects/p?task=x" }] }),
    cancel: async () => undefined,
    subscribeAnswer: () => () => undefined,
    timing: () => ({ duration: () => undefined, finish: () => undefined }),
    wait: async () => undefined,
    ...overrides,
  };
  return { given, calls };
}

const callbacks = () => ({ onUserMessage: vi.fn(), onProgress: vi.fn(), onPreview: vi.fn(), onJob: vi.fn() });
const request = (question: string, projectId: string | null = null) => ({
  id: "q-1",
  accountId: "acc",
  userId: "user",
  projectId,
  taskId: null,
  question,
  since: null,
});

describe("asking the persona", () => {
  it("cuts a question to 4000 characters", () => {
    expect(questionText(`  ${"a".repeat(5000)}`)).toHaveLength(4000);
  });

  it("enqueues the question for the project it names, claims its job here and follows it to the answer", async () => {
    const { given, calls } = services();
    const heard = callbacks();
    const { message, capturedAt } = await askTobbin(
      request("Come vanno le Fatture?"),
      new AbortController().signal,
      heard,
      given,
    );
    expect(calls.enqueued[0]).toMatchObject({
      id: "q-1",
      accountId: "acc",
      projectId: PROJECT,
      question: "Come vanno le Fatture?",
    });
    expect(calls.temporary[0]).toMatchObject({ p_project_id: PROJECT, p_name: "Tobbin · Fatture", p_origin_id: "q-1" });
    expect(calls.claimed[0]).toEqual(["acc", "job-1", expect.objectContaining({ provider: "scripted" }), "tmp-task"]);
    expect(heard.onProgress.mock.calls.map(([text]) => text)).toEqual([
      "Tobbin sta preparando la risposta…",
      "Tobbin sta lavorando…",
    ]);
    expect(message).toMatchObject({ id: "answer-1", role: "tobbin", text: "La fattura è pronta." });
    expect(message.citations).toHaveLength(1);
    expect(capturedAt).toBe("2026-12-17T08:00:00Z");
  });

  it("asks which project when a new task names none and none is on screen, sending nothing", async () => {
    const { given, calls } = services();
    const { message } = await askTobbin(
      request("Crea un task per il logo"),
      new AbortController().signal,
      callbacks(),
      given,
    );
    expect(message.text).toBe("Dimmi in quale progetto farlo.");
    expect(calls.enqueued).toEqual([]);
  });

  it.each([
    { what: "a failed job", state: { status: "failed", error: "Modello assente" }, error: "Modello assente" },
    { what: "a cancelled job", state: { status: "cancelled", error: null }, error: "Richiesta interrotta." },
  ])("fails with $what", async ({ state, error }) => {
    const { given } = services({ jobState: async () => ({ message_id: null, captured_at: null, ...state }) });
    await expect(askTobbin(request("Novità?"), new AbortController().signal, callbacks(), given)).rejects.toThrow(
      error,
    );
  });
});

const noUpdates: NotificationCentre = {
  notifications: [],
  groups: [],
  unread: 0,
  loading: false,
  loaded: true,
  error: null,
  read: async () => undefined,
  readAll: async () => undefined,
  reload: () => undefined,
};

function memoryStore(): MessageStore & { rows: MessageRow[] } {
  const rows: MessageRow[] = [];
  return {
    rows,
    load: async () => [...rows],
    remove: async () => void rows.splice(0),
    follow: () => () => undefined,
  };
}

function ChatHarness({
  given,
  store,
  onBriefingAsked,
  onClose = () => undefined,
}: {
  given: ConversationServices;
  store: MessageStore;
  onBriefingAsked?(): void;
  onClose?(): void;
}) {
  const conversation = useConversation(
    { accountId: "acc", userId: "user", projectId: null, taskId: null },
    given,
    store,
  );
  return (
    <PersonaChatPanel
      view="chat"
      onView={() => undefined}
      accountId="acc"
      conversation={conversation}
      onNavigate={() => undefined}
      updates={noUpdates}
      onClose={onClose}
      onBriefingAsked={onBriefingAsked}
    />
  );
}

describe("the persona's chat panel", () => {
  it("shows the answer with its citation link, and puts an unconfirmed question back on failure", async () => {
    const store = memoryStore();
    const { given } = services({}, "Pronta [fonte: task:x].");
    const { unmount } = render(<ChatHarness given={given} store={store} />);
    const box = screen.getByRole("textbox", { name: "Parla con Tobbin" });
    fireEvent.change(box, { target: { value: "A che punto è?" } });
    fireEvent.keyDown(box, { key: "Enter" });
    // once in the text, once among the sources
    const links = await screen.findAllByRole("link", { name: "Fattura" }, { timeout: 5000 });
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["/projects/p?task=x", "/projects/p?task=x"]);
    expect(screen.getByText("Fonti (1)")).toBeTruthy();
    expect(screen.getByLabelText("Messaggio tuo").textContent).toBe("A che punto è?");
    unmount();

    const refusing = services({
      enqueue: async () => {
        throw new Error("Backend non raggiungibile");
      },
    }).given;
    render(<ChatHarness given={refusing} store={store} />);
    const again = screen.getByRole("textbox", { name: "Parla con Tobbin" });
    fireEvent.change(again, { target: { value: "E ora?" } });
    fireEvent.keyDown(again, { key: "Enter" });
    await screen.findByText("Backend non raggiungibile");
    await waitFor(() => expect(screen.queryByLabelText("Messaggio tuo")).toBeNull());
  });

  it("starts an empty chat from its welcome starters and suggestions, and wraps a described task", async () => {
    const store = memoryStore();
    const { given, calls } = services();
    render(<ChatHarness given={given} store={store} />);
    fireEvent.click(await screen.findByRole("button", { name: /Da dove comincio\?/ }));
    await waitFor(() =>
      expect(calls.enqueued.map((sent) => sent.question)).toEqual(["Quali problemi o blocchi ci sono adesso?"]),
    );

    const box = screen.getByRole("textbox", { name: "Parla con Tobbin" });
    await waitFor(() => expect((box as HTMLTextAreaElement).disabled).toBe(false));
    fireEvent.focus(box);
    expect(screen.getByRole("option", { name: "Mostrami la guida" })).toBeTruthy();
    fireEvent.keyDown(box, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();

    fireEvent.click(box);
    fireEvent.click(screen.getByRole("option", { name: "Mostrami la guida" }));
    const picker = screen.getByRole("dialog", { name: "Guide di Tobbin" });
    fireEvent.keyDown(picker, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Guide di Tobbin" })).toBeNull();

    fireEvent.click(box);
    fireEvent.click(screen.getByRole("option", { name: "Crea attività" }));
    expect(screen.getByText("Cosa deve fare il nuovo task?")).toBeTruthy();
    expect(box.getAttribute("placeholder")).toBe("Descrivi il nuovo task");
    fireEvent.focus(box);
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.change(box, { target: { value: "Ordina le tegole per Fatture" } });
    fireEvent.keyDown(box, { key: "Enter" });
    await waitFor(() =>
      expect(calls.enqueued.at(-1)?.question).toBe("Crea un nuovo task e proponimelo: Ordina le tegole per Fatture"),
    );
    expect(screen.queryByText("Cosa deve fare il nuovo task?")).toBeNull();
  });

  it("starts the chosen guide from the suggestions and puts the panel away", async () => {
    const closed = vi.fn();
    const raised = vi.fn();
    window.addEventListener(TOBBIN_GUIDE_EVENT, raised);
    render(<ChatHarness given={services().given} store={memoryStore()} onClose={closed} />);
    fireEvent.click(await screen.findByRole("button", { name: /^Mostrami la guida/ }));
    // without a project only the project guide can start
    expect(screen.getByRole("button", { name: /^Creare un’attività/ })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: /^Assegnare un’attività/ })).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByRole("button", { name: /^Creare un progetto.*4 passi/ }));
    await waitFor(() => expect(closed).toHaveBeenCalledTimes(1));
    window.removeEventListener(TOBBIN_GUIDE_EVENT, raised);
    expect((raised.mock.calls[0][0] as CustomEvent).detail).toEqual({ kind: "project", accountId: "acc" });
    expect(screen.queryByRole("dialog", { name: "Guide di Tobbin" })).toBeNull();
  });

  it("counts the briefing as seen when its starter asks for it", async () => {
    const { given, calls } = services();
    const briefed = vi.fn();
    render(<ChatHarness given={given} store={memoryStore()} onBriefingAsked={briefed} />);
    fireEvent.click(await screen.findByRole("button", { name: /^Il resoconto/ }));
    await waitFor(() =>
      expect(calls.enqueued.map((sent) => sent.question)).toEqual([
        "Fammi il resoconto di cosa è cambiato dall’ultima volta.",
      ]),
    );
    expect(briefed).toHaveBeenCalledTimes(1);
  });
});
