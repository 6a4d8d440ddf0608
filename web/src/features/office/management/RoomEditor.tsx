// Creating or changing a room: details and status, access, curators and
// associated teams, guest privacy, appearance, and moving or archiving it.
import { useState } from "react";
import { PERSON_STATUSES } from "@/features/presence";
import { callOfficeRpc } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { readAppearance } from "../model/roomAppearance";
import { useOfficeRuntime } from "../runtime/OfficeRuntime";
import type { OfficeRoom, OfficeSpace } from "../runtime/officeTypes";
import { roomProblem, roomTeamIds, spaceTeamIds, type RoomDraft } from "./accessRules";
import { appearanceDraftOf, defaultSceneOf, mergeAppearance } from "./appearance";
import { AppearanceFields } from "./AppearanceFields";
import {
  AccessModeChoice,
  AccessSummary,
  EditorForm,
  NameAndDescription,
  TeamPicker,
  type SubmitState,
} from "./editorParts";
import { RoomCollaborationPanel } from "./RoomCollaborationPanel";
import type { OfficeManager } from "./useOfficeManager";

type Props = {
  room: OfficeRoom | null;
  space: OfficeSpace;
  manager: OfficeManager;
  onSubmitState: (state: SubmitState) => void;
};

const KINDS = ["work", "meeting", "common"] as const;

export function RoomEditor({ room, space, manager, onSubmitState }: Props) {
  const t = useTranslate();
  const runtime = useOfficeRuntime();
  const structure = runtime.data;
  const stored = room ? runtime.document(room.id, "appearance") : null;
  const [draft, setDraft] = useState<RoomDraft>({
    name: room?.name ?? "",
    description: room?.description ?? "",
    kind: room?.kind ?? "work",
    access_mode: room?.access_mode ?? "inherit",
    team_ids: room?.team_ids ?? [],
    manager_team_ids: room?.manager_team_ids ?? [],
    associated_team_ids: room?.associated_team_ids ?? [],
    guest_access_enabled: room?.guest_access_enabled ?? false,
    private_presence: room?.private_presence ?? false,
    presenceStatus: readAppearance(stored?.value, room?.kind ?? "work").presenceStatus,
  });
  const [appearance, setAppearance] = useState(() => appearanceDraftOf(stored?.value, room?.kind ?? "work"));
  const [destination, setDestination] = useState("");
  const archived = !!room?.archived_at;
  const busy = manager.operation.busy;
  const manages = (room ? room.can_manage : space.can_manage) && !archived && !busy;
  const curates = (manages || (!!room?.can_curate && !archived)) && !busy;
  const problem = archived ? null : roomProblem(structure, space, draft);
  const spaceTeams = structure.teams.filter((team) => spaceTeamIds(structure, space).includes(team.id));
  const roomTeams = structure.teams.filter((team) => roomTeamIds(structure, space, draft).includes(team.id));
  const destinations = structure.spaces.filter((other) => other.id !== space.id && other.can_manage);
  const target = destinations.find((other) => other.id === destination) ?? null;
  const tabs = room?.can_manage
    ? (["details", "access", "privacy", "appearance", "management"] as const)
    : (["details", "access", "privacy", "appearance"] as const);

  const save = () =>
    manager.operation.run(async () => {
      let roomId = room?.id ?? null;
      if (!roomId) {
        const created = await callOfficeRpc<{ id: string }>("office_create_room", {
          p_space_id: space.id,
          p_name: draft.name.trim(),
          p_kind: draft.kind,
          p_access_mode: draft.access_mode,
          p_team_ids: draft.access_mode === "teams" ? draft.team_ids : [],
          p_associated_team_ids: draft.associated_team_ids,
        });
        roomId = created.id;
      }
      if (room?.can_manage ?? space.can_manage)
        await callOfficeRpc("office_save_room", {
          p_space_id: space.id,
          p_room_id: roomId,
          p_name: draft.name.trim(),
          p_description: draft.description,
          p_kind: draft.kind,
          p_access_mode: draft.access_mode,
          p_team_ids: draft.access_mode === "teams" ? draft.team_ids : [],
          p_manager_team_ids: draft.manager_team_ids,
          p_associated_team_ids: draft.associated_team_ids,
        });
      else
        await callOfficeRpc("office_update_room_details", {
          p_room_id: roomId,
          p_name: draft.name.trim(),
          p_description: draft.description,
          p_kind: draft.kind,
        });
      await callOfficeRpc("office_save_room_privacy", {
        p_room_id: roomId,
        p_guest_access_enabled: draft.guest_access_enabled,
        p_private_presence: draft.private_presence,
      });
      await callOfficeRpc("office_save_presentation", {
        p_room_id: roomId,
        p_space_id: null,
        p_kind: "appearance",
        p_expected_revision: stored?.revision ?? 0,
        p_value: {
          ...mergeAppearance(stored?.value, appearance, defaultSceneOf(draft.kind)),
          presenceStatus: draft.presenceStatus,
        },
      });
    }, manager.reset);

  return (
    <div className="space-y-3">
      {archived && room ? (
        <>
          <RoomCollaborationPanel roomId={room.id} />
          <p role="status" className="text-sm font-medium">
            {t("management.archivedRoomNote")}
          </p>
        </>
      ) : null}
      <EditorForm
        tabs={tabs}
        onSubmit={() => void save()}
        problem={problem}
        onSubmitState={onSubmitState}
        submit={
          archived
            ? null
            : { label: t(room ? "management.saveRoom" : "management.createRoom"), disabled: !curates || !!problem }
        }
      >
        {(tab) =>
          tab === "details" ? (
            <>
              <NameAndDescription
                subject="room"
                name={draft.name}
                description={draft.description}
                maxDescription={2000}
                disabled={!curates}
                onChange={(change) => setDraft({ ...draft, ...change })}
              />
              <label className="block space-y-1 text-sm">
                <span className="font-medium">{t("management.roomKind")}</span>
                <select
                  className="block rounded border px-2 py-1"
                  value={draft.kind}
                  disabled={!curates}
                  onChange={(event) => setDraft({ ...draft, kind: event.target.value as RoomDraft["kind"] })}
                >
                  {KINDS.map((kind) => (
                    <option key={kind} value={kind}>
                      {t(`management.kind_${kind}`)}
                    </option>
                  ))}
                </select>
              </label>
              <label className="block space-y-1 text-sm">
                <span className="font-medium">{t("management.roomStatus")}</span>
                <select
                  className="block rounded border px-2 py-1"
                  value={draft.presenceStatus}
                  disabled={!curates}
                  onChange={(event) => setDraft({ ...draft, presenceStatus: event.target.value })}
                >
                  {PERSON_STATUSES.map((status) => (
                    <option key={status} value={status}>
                      {t(`presence.${status}`)}
                    </option>
                  ))}
                </select>
              </label>
            </>
          ) : tab === "access" ? (
            <div className="space-y-3">
              <AccessModeChoice
                legend={t("officeAccess.roomAccess")}
                name="room-access"
                modes={[
                  { value: "inherit", label: t("officeAccess.inherit") },
                  { value: "teams", label: t("officeAccess.restrict") },
                ]}
                value={draft.access_mode}
                disabled={!manages}
                onChange={(access_mode) => setDraft({ ...draft, access_mode, team_ids: [] })}
              />
              {draft.access_mode === "teams" ? (
                <TeamPicker
                  legend={t("officeAccess.accessTeams")}
                  teams={spaceTeams}
                  chosen={draft.team_ids}
                  disabled={!manages}
                  onChange={(team_ids) => setDraft({ ...draft, team_ids })}
                />
              ) : null}
              <TeamPicker
                legend={t("officeAccess.curatorTeams")}
                teams={roomTeams}
                chosen={draft.manager_team_ids}
                disabled={!manages}
                onChange={(manager_team_ids) => setDraft({ ...draft, manager_team_ids })}
              />
              <TeamPicker
                legend={t("officeAccess.associatedTeams")}
                teams={roomTeams}
                chosen={draft.associated_team_ids}
                disabled={!manages}
                onChange={(associated_team_ids) => setDraft({ ...draft, associated_team_ids })}
              />
              <AccessSummary
                teams={structure.teams}
                columns={[
                  { label: t("officeAccess.withAccess"), ids: roomTeams.map((team) => team.id) },
                  { label: t("officeAccess.curator"), ids: draft.manager_team_ids },
                  { label: t("officeAccess.associated"), ids: draft.associated_team_ids },
                ]}
              />
              <p className="text-xs text-muted-foreground">
                {draft.access_mode === "inherit"
                  ? `${t(space.access_mode === "account" ? "officeAccess.roomInheritAccount" : "officeAccess.roomInheritTeams")} `
                  : ""}
                {t("officeAccess.roomTableHint")} {t("officeAccess.roomManagementHint")}
              </p>
            </div>
          ) : tab === "privacy" ? (
            <fieldset className="space-y-3" disabled={!curates}>
              {(["guest_access_enabled", "private_presence"] as const).map((field) => (
                <label key={field} className="flex items-start gap-2 text-sm">
                  <input
                    type="checkbox"
                    checked={draft[field]}
                    onChange={(event) => setDraft({ ...draft, [field]: event.target.checked })}
                  />
                  <span>
                    <span className="font-medium">{t(`management.${field}`)}</span>
                    <span className="block text-xs text-muted-foreground">{t(`management.${field}_hint`)}</span>
                  </span>
                </label>
              ))}
            </fieldset>
          ) : tab === "appearance" ? (
            <AppearanceFields value={appearance} onChange={setAppearance} disabled={!curates} />
          ) : room ? (
            <section className="space-y-2">
              <h3 className="font-medium">{t("management.roomManagement")}</h3>
              <p className="text-sm">{t("management.roomManagementHint")}</p>
              {!archived ? (
                <fieldset className="space-y-2 rounded border p-2" disabled={busy}>
                  <legend className="text-sm font-medium">{t("management.moveForm")}</legend>
                  <label className="block text-sm">
                    {t("management.destination")}
                    <select
                      className="ml-2 rounded border px-2 py-1"
                      value={destination}
                      onChange={(event) => setDestination(event.target.value)}
                    >
                      <option value="">{t("management.chooseSpace")}</option>
                      {destinations.map((other) => (
                        <option key={other.id} value={other.id}>
                          {other.name}
                        </option>
                      ))}
                    </select>
                  </label>
                  {target ? (
                    <p className="text-xs">
                      {t("management.destinationAccess")}
                      {target.access_mode === "account"
                        ? t("management.wholeAccount")
                        : structure.teams
                            .filter((team) => target.team_ids.includes(team.id))
                            .map((team) => team.name)
                            .join(", ")}
                      {t("management.destinationWarning")}
                    </p>
                  ) : null}
                  <Button
                    type="button"
                    disabled={!target}
                    onClick={() => target && void manager.moveRoom(room, target)}
                  >
                    {t("management.moveRoom")}
                  </Button>
                </fieldset>
              ) : null}
              <Button type="button" variant="outline" disabled={busy} onClick={() => void manager.archive(room)}>
                {t(archived ? "management.restoreRoom" : "management.archiveRoom")}
              </Button>
            </section>
          ) : null
        }
      </EditorForm>
    </div>
  );
}
