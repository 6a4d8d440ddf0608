import { useEffect, useRef, useState, type ReactNode } from "react";
import { ArrowLeft, ImagePlus, MessageSquareReply, X } from "lucide-react";
import { toast } from "@/features/toasts";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import type { CreativeTableStore } from "../model/useCreativeTableSession";
import type { TableMaterial } from "../model/sessionSnapshot";
import { defaultPrototypeAgents, defaultPrototypeMaterials, prototypeRequestText } from "../model/prototypeRequest";
import { GENERAL_THREAD, replyThreadFor, threadMessages, type Thread } from "../model/threads";
import { useMessageImages } from "./messageImages";

const STICK_TO_BOTTOM = 80;
const JUMP_MARGIN = 16;

function threadTitle(thread: Thread, materials: readonly TableMaterial[], t: ReturnType<typeof useLocale>["t"]) {
  if (thread.kind === "general") return t("creativeTable.thread.general");
  if (thread.kind === "message") return t("creativeTable.thread.messageReplies");
  const card = materials.find((material) => material.id === thread.materialId);
  return t("creativeTable.thread.cardReplies", { title: card?.title || t("creativeTable.text.material") });
}

/**
 * The conversation at the table, one thread at a time: the general chat, the
 * replies to a card or to one message. The composer writes into the thread shown.
 */
export function Conversation({
  store,
  thread,
  onThread,
  jumpTo,
  summary,
}: {
  store: CreativeTableStore;
  thread: Thread;
  onThread: (thread: Thread) => void;
  jumpTo: string | null;
  summary: ReactNode;
}) {
  const { t } = useLocale();
  const [text, setText] = useState("");
  const images = useMessageImages(store);
  const log = useRef<HTMLOListElement>(null);
  const nearBottom = useRef(true);
  const active = store.snapshot.session?.status === "active";
  const agents = new Map(store.snapshot.agents.map((seat) => [seat.agent_id, seat.name]));
  const messages = threadMessages(store.snapshot.messages, thread);
  const [prototype, setPrototype] = useState<{ agentIds: string[]; materialIds: string[] } | null>(null);
  const seats = store.snapshot.agents;
  const cards = store.snapshot.materials.filter((material) => material.kind !== "sticky");
  const choose = (list: string[], id: string) =>
    list.includes(id) ? list.filter((item) => item !== id) : [...list, id];

  useEffect(() => {
    const list = log.current;
    if (list && nearBottom.current) list.scrollTop = list.scrollHeight;
  }, [messages.length, thread]);

  useEffect(() => {
    const list = log.current;
    const target = jumpTo ? list?.querySelector<HTMLElement>(`[data-message-id="${CSS.escape(jumpTo)}"]`) : null;
    if (list && target) list.scrollTop = target.offsetTop - list.offsetTop - JUMP_MARGIN;
  }, [jumpTo, messages.length]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onThread(GENERAL_THREAD);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onThread]);

  const sendPrototype = async (request: { agentIds: string[]; materialIds: string[] }) => {
    if (!request.agentIds.length) return void toast.error(t("creativeTable.thread.chooseAnAgent"));
    const sent = text;
    const body = prototypeRequestText(
      seats,
      request.agentIds,
      (prompt) => t("creativeTable.thread.prototypeRequest", { prompt }),
      sent,
    );
    try {
      await store.sendPrototype(body, request.materialIds);
      setText((current) => (current === sent ? "" : current));
      setPrototype(null);
    } catch {
      toast.error(t("creativeTable.text.messageNotSent"));
    }
  };
  const send = async () => {
    if (prototype) return sendPrototype(prototype);
    const sent = text;
    const attached = images.items;
    try {
      const ids = await images.uploadAll();
      if (thread.kind === "card") await store.reply(thread.materialId, sent, ids);
      else if (thread.kind === "message") await store.replyMessage(thread.messageId, sent, ids);
      else await store.send(sent, ids);
      setText((current) => (current === sent ? "" : current));
      images.clearIfUnchanged(attached);
    } catch {
      toast.error(t("creativeTable.text.messageNotSent"));
    }
  };
  const canSend =
    active && !images.uploading && (!!text.trim() || (thread.kind === "general" && !!images.items.length));

  return (
    <aside className="flex w-80 shrink-0 flex-col border-l bg-background" data-testid="table-conversation">
      <header className="flex items-center gap-1 border-b px-3 py-2">
        {thread.kind !== "general" ? (
          <Button
            size="sm"
            variant="ghost"
            aria-label={t("creativeTable.thread.back")}
            onClick={() => onThread(GENERAL_THREAD)}
          >
            <ArrowLeft aria-hidden className="size-4" />
          </Button>
        ) : null}
        <h3 className="truncate text-sm font-semibold" data-testid="thread-title">
          {threadTitle(thread, store.snapshot.materials, t)}
        </h3>
      </header>
      <ol
        ref={log}
        className="flex flex-1 flex-col gap-2 overflow-auto p-3 text-sm"
        onScroll={(event) => {
          const list = event.currentTarget;
          nearBottom.current = list.scrollHeight - list.scrollTop - list.clientHeight <= STICK_TO_BOTTOM;
        }}
      >
        {messages.map((message) => (
          <li
            key={message.id}
            data-message-id={message.id}
            className={`group rounded-md p-2 ${message.id === jumpTo ? "bg-primary/10" : "bg-muted"}`}
          >
            <div className="flex items-center gap-1">
              <p className="mr-auto text-xs font-medium">
                {message.agent_id
                  ? (agents.get(message.agent_id) ?? t("creativeTable.text.agent"))
                  : message.sender_name}
              </p>
              {active && !(thread.kind === "message" && thread.messageId === message.id) ? (
                <Button
                  size="sm"
                  variant="ghost"
                  className="h-6 px-1"
                  aria-label={t("creativeTable.thread.reply")}
                  onClick={() => onThread(replyThreadFor(message, store.snapshot.materials))}
                >
                  <MessageSquareReply aria-hidden className="size-3.5" />
                </Button>
              ) : null}
            </div>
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
        onDragOver={(event) => active && event.preventDefault()}
        onDrop={(event) => {
          event.preventDefault();
          if (active) images.add([...event.dataTransfer.files]);
        }}
      >
        {prototype ? (
          <fieldset className="flex flex-col gap-1 text-xs" data-testid="prototype-request">
            <legend className="font-medium">{t("creativeTable.thread.prototypeAgents")}</legend>
            {seats.map((seat) => (
              <label key={seat.agent_id} className="flex items-center gap-1">
                <input
                  type="checkbox"
                  checked={prototype.agentIds.includes(seat.agent_id)}
                  onChange={() => setPrototype({ ...prototype, agentIds: choose(prototype.agentIds, seat.agent_id) })}
                />
                {seat.name}
              </label>
            ))}
            {cards.length ? <p className="font-medium">{t("creativeTable.thread.prototypeMaterials")}</p> : null}
            {cards.map((card) => (
              <label key={card.id} className="flex items-center gap-1">
                <input
                  type="checkbox"
                  checked={prototype.materialIds.includes(card.id)}
                  onChange={() => setPrototype({ ...prototype, materialIds: choose(prototype.materialIds, card.id) })}
                />
                {card.title || t("creativeTable.text.material")}
              </label>
            ))}
          </fieldset>
        ) : null}
        <textarea
          aria-label={
            prototype
              ? t("creativeTable.thread.prototypePrompt")
              : thread.kind === "card"
                ? t("creativeTable.thread.replyToCard")
                : thread.kind === "message"
                  ? t("creativeTable.thread.replyToMessage")
                  : t("creativeTable.text.messageToTable")
          }
          className="min-h-16 rounded-md border bg-background p-2 text-sm"
          maxLength={prototype ? 10000 : 12000}
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        {images.items.length ? (
          <ul className="flex flex-wrap gap-1" aria-label={t("creativeTable.canvas.attachedPhotos")}>
            {images.items.map((item) => (
              <li key={item.key} className="flex items-center gap-1 rounded bg-muted px-1 text-xs">
                {item.file.name}
                <Button
                  size="sm"
                  variant="ghost"
                  className="h-5 px-0.5"
                  aria-label={t("creativeTable.canvas.removePhoto", { name: item.file.name })}
                  onClick={() => images.remove(item.key)}
                >
                  <X aria-hidden className="size-3" />
                </Button>
              </li>
            ))}
          </ul>
        ) : null}
        <div className="flex gap-2">
          <label className="inline-flex cursor-pointer items-center rounded-md border px-2 text-xs">
            <ImagePlus aria-hidden className="size-4" />
            <span className="sr-only">{t("creativeTable.canvas.attachPhotos")}</span>
            <input
              type="file"
              multiple
              accept="image/png,image/jpeg,image/webp,image/gif"
              className="sr-only"
              disabled={!active}
              onChange={(event) => {
                images.add([...(event.target.files ?? [])]);
                event.target.value = "";
              }}
            />
          </label>
          {thread.kind === "general" && seats.length ? (
            <Button
              type="button"
              size="sm"
              variant={prototype ? "secondary" : "outline"}
              aria-pressed={!!prototype}
              disabled={!active}
              onClick={() =>
                setPrototype(
                  prototype
                    ? null
                    : {
                        agentIds: defaultPrototypeAgents(seats),
                        materialIds: defaultPrototypeMaterials(store.snapshot.materials),
                      },
                )
              }
            >
              {t("creativeTable.thread.askPrototype")}
            </Button>
          ) : null}
          <Button type="submit" size="sm" className="flex-1" disabled={!canSend}>
            {t("creativeTable.text.send")}
          </Button>
        </div>
      </form>
      {summary}
    </aside>
  );
}
