// A colleague's card on the floor: calls, a message into a shared project,
// an invitation to the user's table and what the person works on with the user.
import { useEffect, useState } from "react";
import { Link } from "react-router";
import { useCallState } from "@/features/calls";
import { MESSAGE_MAX_LENGTH } from "@/features/project-chat";
import { STATUS_DOT, isPersonStatus } from "@/features/presence";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import type { Rect } from "@/ui/layout/placePopover";
import {
  inviteToTable,
  loadOpenTasks,
  loadSharedProjects,
  sendProjectMessage,
  type OpenTask,
  type SharedProject,
} from "../model/peopleApi";
import { usePlacedPopover } from "./usePlacedPopover";

const ESTIMATED_CARD = { width: 328, height: 620 };

export type CardPerson = { id: string; name: string; status: string; email?: string | null; avatar?: string | null };

export type PersonCardProps = {
  accountId: string;
  selfId: string;
  person: CardPerson;
  anchor: Rect;
  container: { width: number; height: number };
  /** Offered on the floor only: inviting the person to the user's table. */
  canInvite: boolean;
  onClose: () => void;
  onInviteMore: () => void;
  onGoToCommon: () => void;
};

const messageOf = (failure: unknown, fallback: string) =>
  (failure instanceof Error && failure.message.trim()) || fallback;

function useSharedWork(accountId: string, selfId: string, personId: string) {
  const [state, setState] = useState<{ projects: SharedProject[]; tasks: OpenTask[] } | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    setState(null);
    setFailed(false);
    void (async () => {
      try {
        const projects = await loadSharedProjects(selfId, personId);
        const tasks = await loadOpenTasks(
          accountId,
          personId,
          projects.map((project) => project.id),
        );
        if (live) setState({ projects, tasks });
      } catch {
        if (live) setFailed(true);
      }
    })();
    return () => {
      live = false;
    };
  }, [accountId, selfId, personId]);
  return { ...state, failed };
}

export function PersonCard(props: PersonCardProps) {
  const { accountId, selfId, person, anchor, container, canInvite, onClose } = props;
  const t = useTranslate();
  const { ref, place } = usePlacedPopover(anchor, ESTIMATED_CARD, container, person.id);
  const calls = useCallState();
  const work = useSharedWork(accountId, selfId, person.id);
  const [messaging, setMessaging] = useState(false);
  const [inviting, setInviting] = useState(false);
  const [askMore, setAskMore] = useState(false);
  const [blocked, setBlocked] = useState(false);

  const status = isPersonStatus(person.status) ? person.status : "offline";
  const online = status !== "offline";
  const busy = calls.calls.some((call) => call.peer?.id === person.id && call.phase !== "idle");
  const callDisabled = !online || busy;

  const invite = async () => {
    if (inviting) return;
    setInviting(true);
    setBlocked(false);
    try {
      const answer = await inviteToTable(accountId, person.id);
      if (answer.status === "sent") {
        toast.success(t("officeInvite.sent"));
        setAskMore(true);
      } else if (answer.status === "already_pending") toast.info(t("officeInvite.alreadyPending"));
      else setBlocked(true);
    } catch (failure) {
      toast.error(messageOf(failure, t("officeInvite.failed")));
    } finally {
      setInviting(false);
    }
  };

  return (
    <section
      ref={ref}
      role="dialog"
      aria-label={person.name}
      data-testid="office-person-card"
      data-corner={place.corner}
      className="pointer-events-auto absolute z-40 w-[328px] rounded-xl bg-white p-3 text-slate-800 shadow-xl"
      style={{ left: place.x, top: place.y }}
    >
      <header className="mb-2 flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <h2 className="truncate font-semibold">{person.name}</h2>
          <p className="flex items-center gap-1 text-xs text-slate-500">
            <span className={`h-2 w-2 rounded-full ${STATUS_DOT[status]}`} aria-hidden />
            {t(`presence.${status}`)}
          </p>
        </div>
        <button type="button" className="text-sm" aria-label={t("users.officeCloseCard")} onClick={onClose}>
          ✕
        </button>
      </header>

      <div className="mb-2 flex flex-wrap gap-1">
        {isDesktopApp() && calls.available ? (
          <>
            {(["audioCall", "videoCall"] as const).map((kind) => (
              <button
                key={kind}
                type="button"
                className="rounded bg-slate-800 px-2 py-1 text-xs text-white disabled:opacity-50"
                disabled={callDisabled}
                title={busy ? t("users.videoCallBusy") : !online ? t("users.videoCallOffline") : undefined}
                onClick={() =>
                  calls.startCall(
                    { id: person.id, name: person.name, avatar: person.avatar ?? null, email: person.email ?? "" },
                    online,
                    { video: kind === "videoCall" },
                  )
                }
              >
                {t(`users.${kind}`)}
              </button>
            ))}
          </>
        ) : null}
        {work.projects && work.projects.length > 0 ? (
          <button
            type="button"
            className="rounded border px-2 py-1 text-xs"
            aria-expanded={messaging}
            onClick={() => setMessaging(!messaging)}
          >
            {t("users.officeMessage")}
          </button>
        ) : null}
        {canInvite && person.id !== selfId ? (
          <button
            type="button"
            className="rounded border px-2 py-1 text-xs disabled:opacity-50"
            disabled={inviting}
            onClick={() => void invite()}
          >
            {t("officeInvite.invite")}
          </button>
        ) : null}
      </div>

      {askMore ? (
        <div className="mb-2 rounded bg-slate-50 p-2 text-xs" role="status">
          <p>{t("officeInvite.askInviteMore")}</p>
          <div className="mt-1 flex gap-1">
            <button type="button" className="rounded bg-slate-800 px-2 py-0.5 text-white" onClick={props.onInviteMore}>
              {t("officeInvite.askYes")}
            </button>
            <button type="button" className="rounded border px-2 py-0.5" onClick={() => setAskMore(false)}>
              {t("officeInvite.askNo")}
            </button>
          </div>
        </div>
      ) : null}
      {blocked ? (
        <div className="mb-2 rounded bg-amber-50 p-2 text-xs" role="alert">
          <p>{t("officeInvite.roomUnavailable", { name: person.name })}</p>
          <button type="button" className="mt-1 rounded border px-2 py-0.5" onClick={props.onGoToCommon}>
            {t("officeInvite.goToCommon")}
          </button>
        </div>
      ) : null}

      {messaging && work.projects ? (
        <MessageForm
          person={person}
          projects={work.projects}
          defaultProjectId={work.tasks?.[0]?.project_id ?? work.projects[0]?.id}
          onSent={onClose}
        />
      ) : null}

      <h3 className="mt-2 text-xs font-semibold uppercase text-slate-500">{t("users.officeWorkingOn")}</h3>
      {work.failed ? (
        <p className="text-xs text-slate-500">{t("users.officeWorkUnavailable")}</p>
      ) : !work.projects ? (
        <p className="text-xs text-slate-500">{t("users.officeLoadingWork")}</p>
      ) : work.projects.length === 0 ? (
        <p className="text-xs text-slate-500">{t("users.officeNoSharedProjects")}</p>
      ) : (work.tasks ?? []).length === 0 ? (
        <p className="text-xs text-slate-500">{t("users.officeNoSharedWork")}</p>
      ) : (
        <ul className="max-h-60 overflow-y-auto text-sm">
          {work.tasks!.map((task) => (
            <li key={task.id}>
              <Link
                className="block truncate py-0.5 hover:underline"
                to={`/projects/${task.project_id}?task=${task.id}`}
              >
                {task.name}
                <span className="ml-1 text-xs text-slate-500">
                  {work.projects!.find((project) => project.id === task.project_id)?.name}
                </span>
              </Link>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function MessageForm({
  person,
  projects,
  defaultProjectId,
  onSent,
}: {
  person: CardPerson;
  projects: SharedProject[];
  defaultProjectId: string | undefined;
  onSent: () => void;
}) {
  const t = useTranslate();
  const [projectId, setProjectId] = useState(defaultProjectId ?? "");
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const submit = async () => {
    if (!text.trim() || !projectId || sending) return;
    setSending(true);
    try {
      await sendProjectMessage(projectId, person, text.trim(), MESSAGE_MAX_LENGTH);
      toast.success(t("users.officeMessageSent"));
      onSent();
    } catch (failure) {
      toast.error(messageOf(failure, t("users.officeMessageFailed")));
    } finally {
      setSending(false);
    }
  };
  return (
    <form
      className="mb-2 flex flex-col gap-1 text-sm"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <label className="text-xs">
        {t("users.officeMessageProject")}
        <select
          className="mt-0.5 w-full rounded border p-1"
          value={projectId}
          onChange={(event) => setProjectId(event.target.value)}
        >
          {projects.map((project) => (
            <option key={project.id} value={project.id}>
              {project.name}
            </option>
          ))}
        </select>
      </label>
      <textarea
        className="rounded border p-1"
        aria-label={t("users.officeMessageText")}
        maxLength={MESSAGE_MAX_LENGTH}
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      <button
        type="submit"
        className="self-end rounded bg-slate-800 px-3 py-1 text-xs text-white disabled:opacity-50"
        disabled={!text.trim() || sending}
      >
        {t("users.officeMessageSend")}
      </button>
    </form>
  );
}
