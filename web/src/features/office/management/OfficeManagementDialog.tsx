// The office management dialog: spaces and rooms, teams, and the archive,
// each list opening its editor. It cannot be closed while an operation runs.
import { useCallback, useState, type ReactElement } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
} from "@/ui/kit";
import { useOfficeRuntime, type ManagementTarget } from "../runtime/OfficeRuntime";
import type { OfficeStructure } from "../runtime/officeTypes";
import { EDITOR_FORM_ID, type SubmitState } from "./editorParts";
import { RoomEditor } from "./RoomEditor";
import { SpaceEditor } from "./SpaceEditor";
import { TeamEditor } from "./TeamEditor";
import { useOfficeManager, type ManagerTab, type OfficeManager } from "./useOfficeManager";

const TABS: ManagerTab[] = ["spaces", "teams", "archive"];

const contains = (text: string | null | undefined, query: string) =>
  (text ?? "").toLocaleLowerCase("it").includes(query.trim().toLocaleLowerCase("it"));

export type OfficeManagementDialogProps = { initial: ManagementTarget | null; onClose: () => void };

export function OfficeManagementDialog({ initial, onClose }: OfficeManagementDialogProps) {
  const t = useTranslate();
  const runtime = useOfficeRuntime();
  const manager = useOfficeManager(runtime.reload, initial);
  const [submit, setSubmit] = useState<SubmitState>(null);
  const onSubmitState = useCallback((state: SubmitState) => setSubmit(state), []);
  const busy = manager.operation.busy;
  return (
    <Dialog open onOpenChange={(open) => !open && !busy && onClose()}>
      <DialogContent className="max-w-4xl" busy={busy}>
        <DialogHeader>
          <DialogTitle>{t("management.title")}</DialogTitle>
          <DialogDescription>{t("management.description")}</DialogDescription>
        </DialogHeader>
        <div className="flex min-h-0 flex-1 gap-4 overflow-hidden px-6 pb-4">
          <nav aria-label={t("management.navLabel")} className="w-48 shrink-0 space-y-1">
            <p className="text-xs font-semibold uppercase text-muted-foreground">{t("management.navTitle")}</p>
            {TABS.map((tab) => (
              <button
                key={tab}
                type="button"
                aria-current={manager.tab === tab ? "page" : undefined}
                className="block w-full rounded px-2 py-1 text-left aria-[current=page]:bg-slate-100"
                onClick={() => {
                  manager.setTab(tab);
                  manager.reset();
                }}
              >
                <span className="block text-sm font-medium">{t(`management.section_${tab}`)}</span>
                <span className="block text-xs text-muted-foreground">{t(`management.section_${tab}_hint`)}</span>
              </button>
            ))}
          </nav>
          <div className="min-w-0 flex-1 overflow-y-auto">
            {manager.operation.error ? (
              <p role="alert" className="mb-2 rounded bg-red-50 px-2 py-1 text-sm text-destructive">
                {manager.operation.error}
              </p>
            ) : null}
            {manager.target ? (
              <TargetView structure={runtime.data} manager={manager} onSubmitState={onSubmitState} />
            ) : manager.tab === "spaces" ? (
              <SpacesList structure={runtime.data} manager={manager} />
            ) : manager.tab === "teams" ? (
              <TeamsList structure={runtime.data} manager={manager} />
            ) : (
              <ArchiveList structure={runtime.data} manager={manager} />
            )}
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={busy} onClick={onClose}>
            {t("management.close")}
          </Button>
          {manager.target && submit ? (
            <Button type="submit" form={EDITOR_FORM_ID} disabled={submit.disabled || busy}>
              {submit.label}
            </Button>
          ) : null}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function TargetView({
  structure,
  manager,
  onSubmitState,
}: {
  structure: OfficeStructure;
  manager: OfficeManager;
  onSubmitState: (state: SubmitState) => void;
}) {
  const t = useTranslate();
  const target = manager.target!;
  const heading = `management.${target.id ? "edit" : "new"}_${target.kind}`;
  let editor: ReactElement | null = null;
  if (target.kind === "space") {
    const space = target.id ? structure.spaces.find((candidate) => candidate.id === target.id) : null;
    if (space !== undefined)
      editor = <SpaceEditor key={target.id ?? "new"} space={space} manager={manager} onSubmitState={onSubmitState} />;
  } else if (target.kind === "room") {
    const space = structure.spaces.find((candidate) => candidate.id === target.spaceId);
    const room = target.id ? structure.rooms.find((candidate) => candidate.id === target.id) : null;
    if (space && room !== undefined)
      editor = (
        <RoomEditor
          key={target.id ?? "new"}
          room={room}
          space={space}
          manager={manager}
          onSubmitState={onSubmitState}
        />
      );
  } else {
    const team = target.id ? structure.teams.find((candidate) => candidate.id === target.id) : null;
    if (team !== undefined)
      editor = <TeamEditor key={target.id ?? "new"} team={team} manager={manager} onSubmitState={onSubmitState} />;
  }
  return (
    <div className="space-y-3">
      <Button variant="link" className="px-0" onClick={manager.reset} disabled={manager.operation.busy}>
        {t("management.back")}
      </Button>
      <h3 className="text-lg font-semibold">{t(heading)}</h3>
      <p className="text-sm text-muted-foreground">{t("management.editorHint")}</p>
      {editor ?? <p role="alert">{t("management.targetGone")}</p>}
    </div>
  );
}

function SpacesList({ structure, manager }: { structure: OfficeStructure; manager: OfficeManager }) {
  const t = useTranslate();
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState<string | null>(null);
  const liveRooms = (spaceId: string) =>
    structure.rooms.filter((room) => room.space_id === spaceId && !room.archived_at);
  const spaces = structure.spaces.filter(
    (space) =>
      !query.trim() || contains(space.name, query) || liveRooms(space.id).some((room) => contains(room.name, query)),
  );
  const space = spaces.find((candidate) => candidate.id === selected) ?? spaces[0] ?? null;
  const rooms = space
    ? liveRooms(space.id).filter((room) => !query.trim() || contains(space.name, query) || contains(room.name, query))
    : [];
  return (
    <div className="space-y-3">
      <div className="flex gap-2">
        <Input
          type="search"
          aria-label={t("management.searchSpaces")}
          placeholder={t("management.searchSpaces")}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
        {structure.is_admin ? (
          <Button onClick={() => manager.setTarget({ kind: "space", id: null })}>{t("management.createSpace")}</Button>
        ) : null}
      </div>
      {structure.spaces.length === 0 ? (
        <p className="text-sm">{t(structure.is_admin ? "management.createFirstSpace" : "management.noSpaces")}</p>
      ) : spaces.length === 0 ? (
        <p className="text-sm">{t("management.nothingFound")}</p>
      ) : (
        <div className="flex gap-4">
          <ul aria-label={t("management.spacesSidebar")} className="w-48 shrink-0 space-y-1">
            {spaces.map((candidate) => (
              <li key={candidate.id}>
                <button
                  type="button"
                  aria-pressed={candidate.id === space?.id}
                  className="w-full rounded px-2 py-1 text-left text-sm aria-pressed:bg-slate-100"
                  onClick={() => setSelected(candidate.id)}
                >
                  {candidate.name}
                  <span className="block text-xs text-muted-foreground">
                    {liveRooms(candidate.id).length}
                    {t("management.roomsSuffix")}
                  </span>
                </button>
              </li>
            ))}
          </ul>
          {space ? (
            <section className="min-w-0 flex-1 space-y-2">
              <h3 className="font-semibold">{space.name}</h3>
              <p className="text-sm text-muted-foreground">
                {space.description ||
                  t(space.access_mode === "account" ? "management.spaceForAccount" : "management.spaceForTeams")}
              </p>
              <Button size="sm" variant="outline" onClick={() => manager.setTarget({ kind: "space", id: space.id })}>
                {t(space.can_manage ? "management.manageSpace" : "management.openSpace")}
              </Button>
              <div className="flex items-center justify-between">
                <h4 className="font-medium">{t("management.rooms")}</h4>
                {space.can_manage ? (
                  <Button size="sm" onClick={() => manager.setTarget({ kind: "room", id: null, spaceId: space.id })}>
                    {t("management.addRoom")}
                  </Button>
                ) : null}
              </div>
              {rooms.length === 0 ? (
                <p className="text-sm">{t(query.trim() ? "management.noRoomMatches" : "management.spaceEmpty")}</p>
              ) : (
                <ul className="space-y-1">
                  {rooms.map((room) => (
                    <li key={room.id} className="flex items-center justify-between rounded border px-2 py-1">
                      <span>
                        <span className="block text-sm font-medium">{room.name}</span>
                        <span className="block text-xs text-muted-foreground">
                          {t(`management.kind_${room.kind}`)}
                          {room.description ? ` · ${room.description}` : ""}
                        </span>
                      </span>
                      <Button
                        size="sm"
                        variant="ghost"
                        onClick={() => manager.setTarget({ kind: "room", id: room.id, spaceId: space.id })}
                      >
                        {t(room.can_manage || room.can_curate ? "management.manageRoom" : "management.openRoom")} →
                      </Button>
                    </li>
                  ))}
                </ul>
              )}
            </section>
          ) : null}
        </div>
      )}
    </div>
  );
}

function TeamsList({ structure, manager }: { structure: OfficeStructure; manager: OfficeManager }) {
  const t = useTranslate();
  const [query, setQuery] = useState("");
  const teams = structure.teams.filter((team) => contains(team.name, query) || contains(team.description, query));
  const count = (n: number, word: string) => `${n} ${t(`management.${word}_${n === 1 ? "one" : "other"}`)}`;
  return (
    <div className="space-y-3">
      <div className="flex items-start justify-between gap-2">
        <div>
          <h3 className="font-semibold">{t("management.teamsHeading")}</h3>
          <p className="text-sm text-muted-foreground">{t("management.teamsHint")}</p>
        </div>
        {structure.is_admin ? (
          <Button onClick={() => manager.setTarget({ kind: "team", id: null })}>{t("management.createTeam")}</Button>
        ) : null}
      </div>
      <Input
        type="search"
        aria-label={t("management.searchTeams")}
        placeholder={t("management.searchTeamsPlaceholder")}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      {teams.length === 0 ? (
        <p className="text-sm">{t(structure.teams.length ? "management.noTeamMatches" : "management.noTeams")}</p>
      ) : (
        <ul className="grid grid-cols-2 gap-2">
          {teams.map((team) => (
            <li key={team.id} className="rounded border p-2">
              <p className="font-medium">{team.name}</p>
              {team.description ? <p className="text-xs text-muted-foreground">{team.description}</p> : null}
              <p className="text-xs">
                {[
                  count(team.members.length, "member"),
                  count(team.agent_ids.length, "agent"),
                  count(structure.rooms.filter((room) => room.associated_team_ids.includes(team.id)).length, "room"),
                ].join(" · ")}
              </p>
              <Button size="sm" variant="ghost" onClick={() => manager.setTarget({ kind: "team", id: team.id })}>
                {t(team.can_manage ? "management.manage" : "management.open")}
                {t("management.teamWord")}
                {team.name}
              </Button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function ArchiveList({ structure, manager }: { structure: OfficeStructure; manager: OfficeManager }) {
  const t = useTranslate();
  const archived = structure.rooms.filter((room) => room.archived_at);
  if (archived.length === 0) return <p className="text-sm">{t("management.archiveEmpty")}</p>;
  return (
    <ul className="space-y-1">
      {archived.map((room) => (
        <li key={room.id} className="flex items-center justify-between rounded border px-2 py-1">
          <span>
            <span className="block text-sm font-medium">{room.name}</span>
            <span className="block text-xs text-muted-foreground">
              {structure.spaces.find((space) => space.id === room.space_id)?.name}
              {t("management.readOnlySuffix")}
            </span>
          </span>
          <span className="flex gap-1">
            <Button
              size="sm"
              variant="ghost"
              onClick={() => manager.setTarget({ kind: "room", id: room.id, spaceId: room.space_id })}
            >
              {t("management.openArchive")}
            </Button>
            {room.can_manage ? (
              <Button
                size="sm"
                variant="outline"
                disabled={manager.operation.busy}
                onClick={() => void manager.archive(room)}
              >
                {t("management.restore")}
              </Button>
            ) : null}
          </span>
        </li>
      ))}
    </ul>
  );
}
