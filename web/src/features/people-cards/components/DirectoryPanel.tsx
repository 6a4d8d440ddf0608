// The office directory: anyone of the account by name or email (or only the
// people online, when inviting), 40 a page, with a way to reach them and a
// batch invitation of up to 50 colleagues to the user's table.
import { useEffect, useState } from "react";
import { loadOfficeDirectory, personName, type DirectoryRow } from "@/features/global-search";
import { STATUS_DOT, isPersonStatus } from "@/features/presence";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { inviteManyToTable } from "../model/peopleApi";
import { MAX_BATCH_INVITES, toggleSelection } from "../model/selection";

const PAGE_SIZE = 40;
const SEARCH_DEBOUNCE_MS = 250;

export type DirectoryPanelProps = {
  accountId: string;
  selfId: string;
  onlineOnly: boolean;
  /** Changes whenever presence changes, so the list is read again. */
  presenceRevision: string;
  roomName: (roomId: string) => string | null;
  onChoose: (row: DirectoryRow) => void;
  onReach: (row: DirectoryRow) => void;
  onGoToCommon: () => void;
  onClose: () => void;
};

function useDirectoryPage(accountId: string, query: string, onlineOnly: boolean, page: number, revision: string) {
  const [debounced, setDebounced] = useState(query);
  const [rows, setRows] = useState<DirectoryRow[] | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  useEffect(() => {
    const timer = setTimeout(() => setDebounced(query), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [query]);
  const [presence, setPresence] = useState(revision);
  useEffect(() => {
    const timer = setTimeout(() => setPresence(revision), 300);
    return () => clearTimeout(timer);
  }, [revision]);
  useEffect(() => {
    let live = true;
    loadOfficeDirectory(accountId, {
      query: debounced,
      presentOnly: onlineOnly,
      limit: PAGE_SIZE + 1,
      offset: page * PAGE_SIZE,
    }).then(
      (answer) => {
        if (!live) return;
        setRows(answer);
        setFailed(null);
      },
      (failure: unknown) => live && setFailed(failure instanceof Error ? failure.message : String(failure)),
    );
    return () => {
      live = false;
    };
  }, [accountId, debounced, onlineOnly, page, presence]);
  return { rows, failed };
}

export function DirectoryPanel(props: DirectoryPanelProps) {
  const { accountId, selfId, onlineOnly } = props;
  const t = useTranslate();
  const [query, setQuery] = useState("");
  const [page, setPage] = useState(0);
  const [selected, setSelected] = useState<string[]>([]);
  const [sending, setSending] = useState(false);
  const [blockedNames, setBlockedNames] = useState<string[]>([]);
  const { rows, failed } = useDirectoryPage(accountId, query, onlineOnly, page, props.presenceRevision);
  const shown = (rows ?? []).filter((row) => !onlineOnly || row.id !== selfId).slice(0, PAGE_SIZE);
  const names = new Map((rows ?? []).map((row) => [row.id, personName(row)]));

  const inviteSelected = async () => {
    if (sending || selected.length === 0) return;
    setSending(true);
    setBlockedNames([]);
    try {
      const answer = await inviteManyToTable(accountId, selected);
      if (answer.blocked_ids.length > 0) setBlockedNames(answer.blocked_ids.map((id) => names.get(id) ?? id));
      if (answer.status !== "room_unavailable" || answer.sent_ids.length > 0)
        toast.success(
          t("officeInvite.batchSent", { sent: answer.sent_ids.length, pending: answer.pending_ids.length }),
        );
      setSelected([]);
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message.trim()) || t("officeInvite.failed"));
    } finally {
      setSending(false);
    }
  };

  const title = onlineOnly ? t("officeInvite.onlinePeople") : t("users.officeDirectory");
  return (
    <section
      role="dialog"
      aria-label={title}
      data-testid="office-directory"
      className="pointer-events-auto absolute left-4 top-44 z-40 flex max-h-[70%] w-96 flex-col rounded-xl bg-white p-3 text-slate-800 shadow-xl"
    >
      <header className="mb-2 flex items-center">
        <h2 className="flex-1 font-semibold">{title}</h2>
        <button type="button" aria-label={t("users.officeCloseCard")} onClick={props.onClose}>
          ✕
        </button>
      </header>
      <input
        type="search"
        className="mb-2 rounded border px-2 py-1 text-sm"
        placeholder={t("users.officeFindPeople")}
        aria-label={t("users.officeFindPeople")}
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setPage(0);
        }}
      />
      <p className="mb-1 text-xs text-slate-500">{t("officeInvite.selectPeople")}</p>
      {failed ? (
        <p role="alert" className="text-sm text-rose-700">
          {failed}
        </p>
      ) : !rows ? (
        <p className="text-sm text-slate-500">{t("users.officeLoadingPeople")}</p>
      ) : shown.length === 0 ? (
        <p className="text-sm text-slate-500">
          {onlineOnly ? t("officeInvite.onlinePeopleEmpty") : t("users.officePeopleEmpty")}
        </p>
      ) : (
        <ul className="flex-1 overflow-y-auto">
          {shown.map((row) => {
            const name = personName(row);
            const status = row.online && isPersonStatus(row.status) ? row.status : "offline";
            const room = row.online && row.room_id ? props.roomName(row.room_id) : null;
            const checked = selected.includes(row.id);
            return (
              <li key={row.id} className="flex items-center gap-2 py-1" data-testid="office-directory-row">
                {row.id !== selfId ? (
                  <input
                    type="checkbox"
                    aria-label={t("officeInvite.selectPerson", { name })}
                    checked={checked}
                    disabled={!checked && selected.length >= MAX_BATCH_INVITES}
                    onChange={() => setSelected(toggleSelection(selected, row.id))}
                  />
                ) : (
                  <span className="w-[13px]" />
                )}
                <button
                  type="button"
                  className="flex min-w-0 flex-1 items-center gap-2 text-left"
                  onClick={() => props.onChoose(row)}
                >
                  <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded-full bg-slate-600 text-xs text-white">
                    {name.slice(0, 1).toUpperCase()}
                  </span>
                  <span className="min-w-0">
                    <span className="block truncate text-sm font-medium">{name}</span>
                    <span className="flex items-center gap-1 text-xs text-slate-500">
                      <span className={`h-2 w-2 rounded-full ${STATUS_DOT[status]}`} aria-hidden />
                      {t(`presence.${status}`)}
                      {room ? ` · ${room}` : ""}
                    </span>
                  </span>
                </button>
                {room && row.id !== selfId ? (
                  <button
                    type="button"
                    className="rounded border px-2 py-0.5 text-xs"
                    onClick={() => props.onReach(row)}
                  >
                    {t("users.officeReachPerson")}
                  </button>
                ) : null}
              </li>
            );
          })}
        </ul>
      )}
      <nav className="mt-1 flex items-center justify-between text-xs">
        <button type="button" disabled={page === 0} onClick={() => setPage(page - 1)}>
          {t("users.officePrevious")}
        </button>
        <span>{t("users.officePage", { page: page + 1 })}</span>
        <button type="button" disabled={(rows?.length ?? 0) <= PAGE_SIZE} onClick={() => setPage(page + 1)}>
          {t("users.officeNext")}
        </button>
      </nav>
      {blockedNames.length > 0 ? (
        <div role="alert" className="mt-2 rounded bg-amber-50 p-2 text-xs">
          <p>{t("officeInvite.batchRoomUnavailable", { names: blockedNames.join(", ") })}</p>
          <button type="button" className="mt-1 rounded border px-2 py-0.5" onClick={props.onGoToCommon}>
            {t("officeInvite.goToCommon")}
          </button>
        </div>
      ) : null}
      <button
        type="button"
        className="mt-2 rounded bg-slate-800 px-3 py-1 text-sm text-white disabled:opacity-50"
        disabled={selected.length === 0 || sending}
        onClick={() => void inviteSelected()}
      >
        {t("officeInvite.inviteSelected", { count: selected.length })}
      </button>
    </section>
  );
}
