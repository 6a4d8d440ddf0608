import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { StickyNote, ThumbsDown, ThumbsUp, Trash2, X } from "lucide-react";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { leaveBrainstormingView, touchBrainstormingView } from "../api/services";
import { ideaFromText, nextVote, voteTally, type TableMaterial } from "../model/sessionSnapshot";
import { useCreativeTableSession, type CreativeTableStore } from "../model/useCreativeTableSession";
import { useCreativeTableHost } from "../turns/useCreativeTableHost";
import { AgentActivity } from "./AgentActivity";
import { PrototypeViewer } from "./PrototypeViewer";
import { SummaryPanel } from "./SummaryPanel";

const TOUCH_MS = 15_000;
const DRAG_THRESHOLD = 4;
const EDGE = 10;
const UNDO_MS = 10_000;
const STICKY_COLOURS: Record<string, string> = { sand: "#ece4bf", sage: "#dee6d9", blue: "#dce2eb", red: "#e8c9c5" };
const STICKY_CYCLE = ["sand", "sage", "blue", "red"];

/** Announces this view of the table while it is shown, so that its writes are accepted. */
function useViewPresence(sessionId: string) {
  useEffect(() => {
    const viewId = crypto.randomUUID();
    let sending = false;
    const touch = () => {
      if (sending || document.visibilityState !== "visible") return;
      sending = true;
      void touchBrainstormingView(sessionId, viewId)
        .catch(() => undefined)
        .finally(() => (sending = false));
    };
    const onVisibility = () =>
      document.visibilityState === "visible"
        ? touch()
        : void leaveBrainstormingView(sessionId, viewId).catch(() => undefined);
    touch();
    const timer = window.setInterval(touch, TOUCH_MS);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
      void leaveBrainstormingView(sessionId, viewId).catch(() => undefined);
    };
  }, [sessionId]);
}

function MaterialSheet({
  material,
  store,
  editable,
  userId,
}: {
  material: TableMaterial;
  store: CreativeTableStore;
  editable: boolean;
  userId: string | null;
}) {
  const { t } = useLocale();
  const [offset, setOffset] = useState<{ x: number; y: number } | null>(null);
  const [draft, setDraft] = useState(material.body);
  const [viewing, setViewing] = useState(false);
  const drag = useRef<{ x: number; y: number; revision: number; moved: boolean } | null>(null);
  const tally = voteTally(store.snapshot.votes, material.id, userId);
  useEffect(() => setDraft(material.body), [material.body, material.revision]);

  const onDown = (event: ReactPointerEvent) => {
    if (
      !editable ||
      event.button !== 0 ||
      (event.target as HTMLElement).closest("button, textarea, select, [role=dialog]")
    )
      return;
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { x: event.clientX, y: event.clientY, revision: material.position_revision, moved: false };
  };
  const onMove = (event: ReactPointerEvent) => {
    const start = drag.current;
    if (!start) return;
    const dx = event.clientX - start.x;
    const dy = event.clientY - start.y;
    if (!start.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
    start.moved = true;
    setOffset({ x: dx, y: dy });
  };
  const onUp = () => {
    const start = drag.current;
    drag.current = null;
    if (!start?.moved || !offset) return setOffset(null);
    const x = Math.max(EDGE, material.position_x + offset.x);
    const y = Math.max(EDGE, material.position_y + offset.y);
    store.moveMaterial(material.id, x, y, start.revision).then(
      () => setOffset(null),
      () => {
        setOffset(null);
        toast.error(t("creativeTable.text.positionNotSaved"));
      },
    );
  };
  const remove = () =>
    store.removeMaterial(material.id).then(
      () =>
        toast(
          t("creativeTable.text.removedFromTable", { value1: material.title || t("creativeTable.text.material") }),
          {
            duration: UNDO_MS,
            action: {
              label: t("creativeTable.text.undo"),
              onClick: () =>
                void store
                  .restoreMaterial(material.id)
                  .catch((failure: unknown) =>
                    toast.error(failure instanceof Error ? failure.message : t("creativeTable.text.restoreFailed")),
                  ),
            },
          },
        ),
      () => toast.error(t("creativeTable.text.notRemoved")),
    );
  const vote = (pressed: 1 | -1) =>
    store
      .vote(material.id, nextVote(tally.own, pressed))
      .catch(() => toast.error(t("creativeTable.text.voteNotSaved")));
  const sticky = material.kind === "sticky";
  return (
    <article
      data-testid="table-material"
      data-material-id={material.id}
      onPointerDown={onDown}
      onPointerMove={onMove}
      onPointerUp={onUp}
      className="absolute flex w-64 touch-none flex-col gap-1 rounded-md border p-3 shadow-md"
      style={{
        left: material.position_x + (offset?.x ?? 0),
        top: material.position_y + (offset?.y ?? 0),
        zIndex: material.z_index,
        background: sticky ? STICKY_COLOURS[material.sticky_color ?? "sand"] : "var(--card)",
      }}
    >
      {sticky ? (
        <>
          <textarea
            aria-label={t("creativeTable.text.stickyText")}
            className="min-h-20 resize-none bg-transparent text-sm outline-none"
            maxLength={4000}
            value={draft}
            disabled={!editable}
            onChange={(event) => setDraft(event.target.value)}
            onBlur={() =>
              draft !== material.body &&
              void store
                .saveSticky(material.id, draft, material.sticky_color ?? "sand", material.revision)
                .catch(() => toast.error(t("creativeTable.text.stickyNotSaved")))
            }
          />
          <Button
            size="sm"
            variant="ghost"
            disabled={!editable}
            aria-label={t("creativeTable.text.stickyColour")}
            onClick={() => {
              const next =
                STICKY_CYCLE[(STICKY_CYCLE.indexOf(material.sticky_color ?? "sand") + 1) % STICKY_CYCLE.length];
              void store.saveSticky(material.id, draft, next, material.revision).catch(() => undefined);
            }}
          >
            <StickyNote aria-hidden className="size-4" />
          </Button>
        </>
      ) : (
        <>
          <h3 className="text-sm font-semibold">{material.title}</h3>
          {material.body ? <p className="whitespace-pre-wrap text-xs">{material.body}</p> : null}
          {material.prototype_version !== null ? (
            <Button size="sm" variant="outline" onClick={() => setViewing(true)}>
              {t("creativeTable.viewer.open")}
            </Button>
          ) : null}
          {viewing ? (
            <PrototypeViewer
              material={material}
              sessionId={store.snapshot.session?.id ?? ""}
              active={editable}
              onClose={() => setViewing(false)}
            />
          ) : null}
          <div className="flex items-center gap-1">
            <Button
              size="sm"
              variant={tally.own === 1 ? "secondary" : "ghost"}
              disabled={!editable}
              aria-label={t("creativeTable.text.like")}
              aria-pressed={tally.own === 1}
              onClick={() => void vote(1)}
            >
              <ThumbsUp aria-hidden className="size-4" /> {tally.likes}
            </Button>
            <Button
              size="sm"
              variant={tally.own === -1 ? "secondary" : "ghost"}
              disabled={!editable}
              aria-label={t("creativeTable.text.dislike")}
              aria-pressed={tally.own === -1}
              onClick={() => void vote(-1)}
            >
              <ThumbsDown aria-hidden className="size-4" /> {tally.dislikes}
            </Button>
          </div>
        </>
      )}
      {editable ? (
        <Button
          size="sm"
          variant="ghost"
          className="self-end"
          aria-label={t("creativeTable.text.remove")}
          onClick={() => void remove()}
        >
          <Trash2 aria-hidden className="size-4" />
        </Button>
      ) : null}
    </article>
  );
}

function Conversation({ store, summary }: { store: CreativeTableStore; summary: ReactNode }) {
  const { t } = useLocale();
  const [text, setText] = useState("");
  const agents = new Map(store.snapshot.agents.map((seat) => [seat.agent_id, seat.name]));
  const summaryIds = new Set(
    store.snapshot.messages.filter((message) => message.purpose === "task_summary").map((message) => message.id),
  );
  const messages = store.snapshot.messages.filter(
    (message) => message.purpose !== "task_summary" && !summaryIds.has(message.trigger_message_id ?? ""),
  );
  const send = async () => {
    const sent = text;
    try {
      await store.send(sent);
      setText((current) => (current === sent ? "" : current));
    } catch {
      toast.error(t("creativeTable.text.messageNotSent"));
    }
  };
  return (
    <aside className="flex w-80 shrink-0 flex-col border-l bg-background" data-testid="table-conversation">
      <ol className="flex flex-1 flex-col gap-2 overflow-auto p-3 text-sm">
        {messages.map((message) => (
          <li key={message.id} className="rounded-md bg-muted p-2">
            <p className="text-xs font-medium">
              {message.agent_id ? (agents.get(message.agent_id) ?? t("creativeTable.text.agent")) : message.sender_name}
            </p>
            <p className="whitespace-pre-wrap">{message.body}</p>
          </li>
        ))}
      </ol>
      <form
        className="flex flex-col gap-2 border-t p-3"
        onSubmit={(event) => {
          event.preventDefault();
          void send();
        }}
      >
        <textarea
          aria-label={t("creativeTable.text.messageToTable")}
          className="min-h-16 rounded-md border bg-background p-2 text-sm"
          maxLength={12000}
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        <Button type="submit" size="sm" disabled={!text.trim() || store.snapshot.session?.status !== "active"}>
          {t("creativeTable.text.send")}
        </Button>
      </form>
      {summary}
    </aside>
  );
}

/** An open creative table: its header, the canvas of materials and the conversation. */
export function TableWorkspace({ sessionId, onClose }: { sessionId: string; onClose: () => void }) {
  const { t } = useLocale();
  const { currentAccount, user } = useAuth();
  const store = useCreativeTableSession(currentAccount?.id ?? null, sessionId);
  const [idea, setIdea] = useState("");
  const ideaId = useRef(crypto.randomUUID());
  useViewPresence(sessionId);
  const session = store.snapshot.session;
  const editable = session?.status === "active" && !!session.project_id;
  const host = !!session && session.host_user_id === user?.id;
  const agents = useCreativeTableHost(currentAccount?.id ?? null, user?.id ?? null, store.snapshot, store.refresh);

  const saveIdea = async () => {
    const { title, body } = ideaFromText(idea);
    try {
      await store.saveIdea({ id: ideaId.current, kind: "idea", title, body });
      ideaId.current = crypto.randomUUID();
      setIdea("");
    } catch {
      toast.error(t("creativeTable.text.ideaNotSaved"));
    }
  };

  return (
    <div className="flex h-full flex-col" data-testid="creative-table" data-session-status={session?.status ?? ""}>
      <header className="flex items-center gap-3 border-b bg-background px-4 py-2">
        <div className="mr-auto">
          <p className="text-xs text-muted-foreground">{session?.project_name}</p>
          <h2 className="font-semibold">{session?.title ?? t("creativeTable.text.loadingTable")}</h2>
        </div>
        {host && session?.status === "active" ? (
          <Button size="sm" variant="outline" onClick={() => void store.end().catch(() => undefined)}>
            {t("creativeTable.text.endTable")}
          </Button>
        ) : null}
        {host && session?.status === "ended" ? (
          <Button size="sm" variant="outline" onClick={() => void store.reopen().catch(() => undefined)}>
            {t("creativeTable.text.reopenTable")}
          </Button>
        ) : null}
        <Button size="sm" variant="ghost" aria-label={t("creativeTable.text.closeTable")} onClick={onClose}>
          <X aria-hidden className="size-4" />
        </Button>
      </header>
      {agents.error ? (
        <p role="alert" className="bg-destructive/10 px-4 py-1 text-sm text-destructive">
          {agents.error}
        </p>
      ) : null}
      {store.error ? (
        <p role="alert" className="bg-destructive/10 px-4 py-1 text-sm text-destructive">
          {store.error}
        </p>
      ) : null}
      <div className="flex min-h-0 flex-1">
        <div className="flex min-w-0 flex-1 flex-col">
          {editable ? (
            <div className="flex items-end gap-2 border-b p-2">
              <textarea
                aria-label={t("creativeTable.text.newIdea")}
                placeholder={t("creativeTable.text.newIdea")}
                className="h-10 flex-1 rounded-md border bg-background p-2 text-sm"
                value={idea}
                onChange={(event) => setIdea(event.target.value)}
              />
              <Button size="sm" disabled={!idea.trim()} onClick={() => void saveIdea()}>
                {t("creativeTable.text.addIdea")}
              </Button>
              <Button
                size="sm"
                variant="outline"
                onClick={() => void store.createSticky(crypto.randomUUID()).catch(() => undefined)}
              >
                {t("creativeTable.text.addSticky")}
              </Button>
            </div>
          ) : null}
          <AgentActivity snapshot={store.snapshot} outcomes={agents.outcomes} refresh={store.refresh} />
          <div
            className={mergeClassNames("relative min-h-0 flex-1 overflow-auto bg-amber-50/40 dark:bg-amber-950/20")}
            data-testid="table-canvas"
          >
            {store.snapshot.materials.map((material) => (
              <MaterialSheet
                key={material.id}
                material={material}
                store={store}
                editable={editable}
                userId={user?.id ?? null}
              />
            ))}
          </div>
        </div>
        <Conversation
          store={store}
          summary={host && user && session?.project_id ? <SummaryPanel store={store} userId={user.id} /> : null}
        />
      </div>
    </div>
  );
}
