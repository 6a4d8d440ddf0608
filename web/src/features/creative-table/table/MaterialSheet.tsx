import {
  useEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
} from "react";
import { MessageSquare, PenLine, Search, StickyNote, ThumbsDown, ThumbsUp, Trash2 } from "lucide-react";
import { toast } from "@/features/toasts";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { keyboardMove, nextVote, voteTally, type TableMaterial } from "../model/sessionSnapshot";
import type { CreativeTableStore } from "../model/useCreativeTableSession";
import { replyCount } from "../model/threads";
import { PrototypeViewer } from "./PrototypeViewer";

const DRAG_THRESHOLD = 4;
const EDGE = 10;
const UNDO_MS = 10_000;
const STICKY_COLOURS: Record<string, string> = { sand: "#ece4bf", sage: "#dee6d9", blue: "#dce2eb", red: "#e8c9c5" };
const STICKY_CYCLE = ["sand", "sage", "blue", "red"];

/** What a card asks of the table around it: its thread, a request to deepen it, drawing on its image. */
export type SheetActions = {
  openReplies: (materialId: string) => void;
  deepen: (material: TableMaterial) => void;
  annotate: (material: TableMaterial) => void;
};

/** One material on the canvas: moved by dragging, voted, replied to, removed with an undo. */
export function MaterialSheet({
  material,
  store,
  editable,
  userId,
  imageUrl,
  actions,
}: {
  material: TableMaterial;
  store: CreativeTableStore;
  editable: boolean;
  userId: string | null;
  imageUrl: string | null;
  actions: SheetActions;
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
  const onKey = (event: ReactKeyboardEvent<HTMLElement>) => {
    if (!editable || event.target !== event.currentTarget) return;
    if (event.key === "Delete" || event.key === "Backspace") {
      event.preventDefault();
      return void remove();
    }
    const board = event.currentTarget.parentElement;
    const next = keyboardMove(
      event.key,
      { x: material.position_x, y: material.position_y },
      { width: event.currentTarget.offsetWidth, height: event.currentTarget.offsetHeight },
      { width: board?.scrollWidth ?? 0, height: board?.scrollHeight ?? 0 },
    );
    if (!next) return;
    event.preventDefault();
    store
      .moveMaterial(material.id, next.x, next.y, material.position_revision)
      .catch(() => toast.error(t("creativeTable.text.positionNotSaved")));
  };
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
      onKeyDown={onKey}
      tabIndex={editable ? 0 : undefined}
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
          {imageUrl ? (
            <img
              src={imageUrl}
              alt={material.title}
              className="max-h-56 w-full rounded object-contain"
              draggable={false}
            />
          ) : null}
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
              table={{ store, userId }}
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
            <Button
              size="sm"
              variant="ghost"
              aria-label={t("creativeTable.thread.replyToCard")}
              onClick={() => actions.openReplies(material.id)}
            >
              <MessageSquare aria-hidden className="size-4" /> {replyCount(store.snapshot.messages, material.id)}
            </Button>
            {material.agent_id && editable ? (
              <Button
                size="sm"
                variant="ghost"
                aria-label={t("creativeTable.thread.deepen")}
                onClick={() => actions.deepen(material)}
              >
                <Search aria-hidden className="size-4" />
              </Button>
            ) : null}
            {material.image_storage_path && material.kind !== "idea" ? (
              <Button
                size="sm"
                variant="ghost"
                aria-label={t("creativeTable.canvas.annotate")}
                onClick={() => actions.annotate(material)}
              >
                <PenLine aria-hidden className="size-4" />
              </Button>
            ) : null}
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
