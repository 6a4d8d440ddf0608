import { useCallback, useEffect, useRef, useState } from "react";
import { ImagePlus, Users, X } from "lucide-react";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { AgentsPanel } from "../agents/AgentsPanel";
import { leaveBrainstormingView, touchBrainstormingView } from "../api/services";
import { inEveryLanguage } from "../model/everyLanguage";
import { photoRefusal } from "../model/photos";
import { ideaFromText, type TableMaterial } from "../model/sessionSnapshot";
import { useCreativeTableSession, type CreativeTableStore } from "../model/useCreativeTableSession";
import { useSignedImageUrls } from "../model/useSignedImageUrls";
import { earlierDeepenRequest, GENERAL_THREAD, type Thread } from "../model/threads";
import { useCreativeTableHost } from "../turns/useCreativeTableHost";
import { AgentActivity } from "./AgentActivity";
import { AnnotationEditor } from "./AnnotationEditor";
import { Conversation } from "./Conversation";
import { MaterialSheet, type SheetActions } from "./MaterialSheet";
import { SummaryPanel } from "./SummaryPanel";

const TOUCH_MS = 15_000;
// The request to deepen a card in every language, so that an earlier one is found whoever wrote it.
const DEEPEN_TEMPLATES = inEveryLanguage((texts) => texts?.thread?.deepenMessage);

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

/** Uploads photos one after another as materials of the table; the first failure stops the rest. */
async function uploadPhotos(store: CreativeTableStore, files: File[], failed: string) {
  for (const file of files) {
    const refusal = photoRefusal(file);
    if (refusal) return void toast.error(refusal);
    try {
      await store.upload(file);
    } catch (failure) {
      return void toast.error(failure instanceof Error && failure.message ? failure.message : failed);
    }
  }
}

/** An open creative table: its header, the canvas of materials and the conversation. */
export function TableWorkspace({ sessionId, onClose }: { sessionId: string; onClose: () => void }) {
  const { t } = useLocale();
  const { currentAccount, user } = useAuth();
  const store = useCreativeTableSession(currentAccount?.id ?? null, sessionId);
  const [idea, setIdea] = useState("");
  const ideaId = useRef(crypto.randomUUID());
  const [thread, setThread] = useState<Thread>(GENERAL_THREAD);
  const [jumpTo, setJumpTo] = useState<string | null>(null);
  const [showAgents, setShowAgents] = useState(false);
  const [annotating, setAnnotating] = useState<string | null>(null);
  const [uploading, setUploading] = useState(false);
  const [dropping, setDropping] = useState(false);
  useViewPresence(sessionId);
  const session = store.snapshot.session;
  const editable = session?.status === "active" && !!session.project_id;
  const host = !!session && session.host_user_id === user?.id;
  const agents = useCreativeTableHost(currentAccount?.id ?? null, user?.id ?? null, store.snapshot, store.refresh);
  const images = useSignedImageUrls(store.snapshot.materials, sessionId);
  const annotated = store.snapshot.materials.find((material) => material.id === annotating) ?? null;

  const openThread = useCallback((next: Thread) => {
    setThread(next);
    setJumpTo(null);
  }, []);
  const seatName = (agentId: string | null) =>
    store.snapshot.agents.find((seat) => seat.agent_id === agentId)?.name ?? t("creativeTable.text.agent");
  const actions: SheetActions = {
    openReplies: (materialId) => openThread({ kind: "card", materialId }),
    deepen: (material: TableMaterial) => {
      setThread({ kind: "card", materialId: material.id });
      const earlier = earlierDeepenRequest(store.snapshot.messages, material.id, DEEPEN_TEMPLATES);
      if (earlier) return setJumpTo((earlier.answer ?? earlier.request).id);
      setJumpTo(null);
      const text = t("creativeTable.thread.deepenMessage", {
        author: seatName(material.agent_id),
        title: material.title,
      });
      void store.reply(material.id, text).catch(() => toast.error(t("creativeTable.text.messageNotSent")));
    },
    annotate: (material) => setAnnotating(material.id),
  };
  const addPhotos = async (files: File[]) => {
    if (!files.length || uploading) return;
    setUploading(true);
    await uploadPhotos(store, files, t("creativeTable.canvas.uploadFailed"));
    setUploading(false);
  };
  const mayDrop = editable && !annotating && !showAgents && !uploading;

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
        {session?.status === "active" && currentAccount && user ? (
          <Button size="sm" variant="outline" onClick={() => setShowAgents(true)}>
            <Users aria-hidden className="size-4" /> {t("creativeTable.agents.open")}
          </Button>
        ) : null}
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
        <div className="relative flex min-w-0 flex-1 flex-col">
          {showAgents && currentAccount && user ? (
            <AgentsPanel
              store={store}
              accountId={currentAccount.id}
              userId={user.id}
              host={host}
              onDone={() => setShowAgents(false)}
            />
          ) : null}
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
              <label className="inline-flex h-8 cursor-pointer items-center gap-1 rounded-md border px-2 text-sm">
                <ImagePlus aria-hidden className="size-4" /> {t("creativeTable.canvas.addPhotos")}
                <input
                  type="file"
                  multiple
                  accept="image/png,image/jpeg,image/webp,image/gif"
                  className="sr-only"
                  disabled={uploading}
                  onChange={(event) => {
                    void addPhotos([...(event.target.files ?? [])]);
                    event.target.value = "";
                  }}
                />
              </label>
            </div>
          ) : null}
          <AgentActivity snapshot={store.snapshot} outcomes={agents.outcomes} refresh={store.refresh} />
          {images.error ? (
            <p role="alert" className="flex items-center gap-2 px-4 py-1 text-sm text-destructive">
              {images.error}
              <Button size="sm" variant="outline" onClick={() => void images.refresh()}>
                {t("creativeTable.canvas.reloadImages")}
              </Button>
            </p>
          ) : null}
          <div
            className={mergeClassNames("relative min-h-0 flex-1 overflow-auto bg-amber-50/40 dark:bg-amber-950/20")}
            data-testid="table-canvas"
            onDragOver={(event) => {
              if (!mayDrop || !event.dataTransfer.types.includes("Files")) return;
              event.preventDefault();
              setDropping(true);
            }}
            onDragLeave={() => setDropping(false)}
            onDrop={(event) => {
              setDropping(false);
              if (!mayDrop) return;
              event.preventDefault();
              void addPhotos([...event.dataTransfer.files]);
            }}
          >
            {dropping ? (
              <p className="pointer-events-none absolute inset-4 z-[999] flex items-center justify-center rounded-lg border-2 border-dashed bg-background/80 text-sm">
                {t("creativeTable.canvas.dropPhotos")}
              </p>
            ) : null}
            {store.snapshot.materials.map((material) => (
              <MaterialSheet
                key={material.id}
                material={material}
                store={store}
                editable={editable}
                userId={user?.id ?? null}
                imageUrl={images.urls.get(material.id) ?? null}
                actions={actions}
              />
            ))}
          </div>
        </div>
        <Conversation
          store={store}
          thread={thread}
          onThread={openThread}
          jumpTo={jumpTo}
          summary={host && user && session?.project_id ? <SummaryPanel store={store} userId={user.id} /> : null}
        />
      </div>
      {annotated ? (
        <AnnotationEditor
          material={annotated}
          imageUrl={images.urls.get(annotated.id) ?? null}
          store={store}
          editable={editable}
          onReloadImages={() => void images.refresh()}
          onClose={() => setAnnotating(null)}
        />
      ) : null}
    </div>
  );
}
