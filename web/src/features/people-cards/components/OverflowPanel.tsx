// The others present in the active room without a seat: found by name or e-mail, 40 a
// page; choosing a colleague opens their card.
import { useState } from "react";
import { AgentAvatarImage, UserAvatarImage } from "@/features/avatars";
import type { FloorOverflowPerson } from "@/features/office";
import { STATUS_DOT, isPersonStatus } from "@/features/presence";
import { useTranslate } from "@/platform/i18n/locale";
import { overflowPage } from "../model/overflow";

export type OverflowPanelProps = {
  people: readonly FloorOverflowPerson[];
  onChoose: (person: FloorOverflowPerson) => void;
  onClose: () => void;
};

export function OverflowPanel({ people, onChoose, onClose }: OverflowPanelProps) {
  const t = useTranslate();
  const [query, setQuery] = useState("");
  const [page, setPage] = useState(0);
  const current = overflowPage(people, query, page);
  const title = t("users.officeOverflowTitle");
  return (
    <section
      role="dialog"
      aria-label={title}
      data-testid="office-overflow"
      className="pointer-events-auto absolute left-4 top-44 z-40 flex max-h-[70%] w-80 flex-col rounded-xl bg-white p-3 text-slate-800 shadow-xl"
    >
      <header className="mb-1 flex items-center">
        <h2 className="flex-1 font-semibold">{title}</h2>
        <button type="button" aria-label={t("users.officeCloseCard")} onClick={onClose}>
          ✕
        </button>
      </header>
      <p className="mb-2 text-xs text-slate-500">{t("users.officeOverflowBody")}</p>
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
      {current.shown.length === 0 ? (
        <p className="text-sm text-slate-500">{t("users.officePeopleEmpty")}</p>
      ) : (
        <ul className="flex-1 overflow-y-auto">
          {current.shown.map((person) => {
            const status = isPersonStatus(person.status) ? person.status : "offline";
            const face =
              person.kind === "agent" ? (
                <AgentAvatarImage avatar={person.avatar} name={person.name} className="size-7 rounded-lg text-sm" />
              ) : (
                <UserAvatarImage
                  avatar={person.avatar}
                  name={person.name}
                  className="size-7 bg-slate-600 text-xs text-white"
                />
              );
            const line = (
              <>
                {face}
                <span className="min-w-0">
                  <span className="block truncate text-sm font-medium">{person.name}</span>
                  {person.kind === "human" ? (
                    <span className="flex items-center gap-1 text-xs text-slate-500">
                      <span className={`h-2 w-2 rounded-full ${STATUS_DOT[status]}`} aria-hidden />
                      {t(`presence.${status}`)}
                    </span>
                  ) : null}
                </span>
              </>
            );
            return (
              <li key={person.id} className="py-1" data-testid="office-overflow-row" data-person-id={person.id}>
                {person.kind === "human" ? (
                  <button
                    type="button"
                    className="flex w-full min-w-0 items-center gap-2 text-left"
                    onClick={() => onChoose(person)}
                  >
                    {line}
                  </button>
                ) : (
                  <span className="flex min-w-0 items-center gap-2">{line}</span>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {current.page > 0 || current.hasNext ? (
        <nav className="mt-1 flex items-center justify-between text-xs">
          <button type="button" disabled={current.page === 0} onClick={() => setPage(current.page - 1)}>
            {t("users.officePrevious")}
          </button>
          <span>{t("users.officePage", { page: current.page + 1 })}</span>
          <button type="button" disabled={!current.hasNext} onClick={() => setPage(current.page + 1)}>
            {t("users.officeNext")}
          </button>
        </nav>
      ) : null}
    </section>
  );
}
