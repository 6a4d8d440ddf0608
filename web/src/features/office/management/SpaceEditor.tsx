// Creating or changing a space: details, access and managers, appearance.
import { useState } from "react";
import { callOfficeRpc } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { useOfficeRuntime } from "../runtime/OfficeRuntime";
import type { OfficeSpace } from "../runtime/officeTypes";
import { managerChoices, spaceProblem, withSpaceAccessMode, type SpaceDraft } from "./accessRules";
import { appearanceDraftOf, mergeAppearance } from "./appearance";
import { AppearanceFields } from "./AppearanceFields";
import {
  AccessModeChoice,
  AccessSummary,
  EditorForm,
  NameAndDescription,
  TeamPicker,
  type SubmitState,
} from "./editorParts";
import type { OfficeManager } from "./useOfficeManager";

type Props = { space: OfficeSpace | null; manager: OfficeManager; onSubmitState: (state: SubmitState) => void };

export function SpaceEditor({ space, manager, onSubmitState }: Props) {
  const t = useTranslate();
  const runtime = useOfficeRuntime();
  const structure = runtime.data;
  const stored = space ? runtime.document(space.id, "appearance", false) : null;
  const [draft, setDraft] = useState<SpaceDraft>({
    name: space?.name ?? "",
    description: space?.description ?? "",
    access_mode: space?.access_mode ?? "account",
    team_ids: space?.team_ids ?? [],
    manager_team_ids: space?.manager_team_ids ?? [],
  });
  const [appearance, setAppearance] = useState(() => appearanceDraftOf(stored?.value));
  const editable = (space ? space.can_manage : structure.is_admin) && !manager.operation.busy;
  const problem = spaceProblem(structure, draft);
  const roomsOfSpace = space ? structure.rooms.filter((room) => room.space_id === space.id) : [];
  const managerTeams = structure.teams.filter((team) => managerChoices(structure, draft).includes(team.id));
  const tabs =
    space?.can_manage && structure.is_admin
      ? (["details", "access", "appearance", "management"] as const)
      : (["details", "access", "appearance"] as const);

  const save = () =>
    manager.operation.run(async () => {
      const spaceId = await callOfficeRpc<string>("office_save_space", {
        p_account_id: structure.account_id,
        p_space_id: space?.id ?? null,
        p_name: draft.name.trim(),
        p_description: draft.description,
        p_access_mode: draft.access_mode,
        p_team_ids: draft.access_mode === "teams" ? draft.team_ids : [],
        p_manager_team_ids: draft.manager_team_ids,
      });
      await callOfficeRpc("office_save_presentation", {
        p_room_id: null,
        p_space_id: spaceId,
        p_kind: "appearance",
        p_expected_revision: stored?.revision ?? 0,
        p_value: mergeAppearance(stored?.value, appearance, "studio"),
      });
    }, manager.reset);

  return (
    <EditorForm
      tabs={tabs}
      onSubmit={() => void save()}
      problem={problem}
      onSubmitState={onSubmitState}
      submit={
        editable || space
          ? { label: t(space ? "management.saveSpace" : "management.createSpace"), disabled: !editable || !!problem }
          : null
      }
    >
      {(tab) =>
        tab === "details" ? (
          <NameAndDescription
            subject="space"
            name={draft.name}
            description={draft.description}
            maxDescription={2000}
            disabled={!editable}
            onChange={(change) => setDraft({ ...draft, ...change })}
          />
        ) : tab === "access" ? (
          <div className="space-y-3">
            <AccessModeChoice
              legend={t("officeAccess.spaceAccess")}
              name="space-access"
              modes={[
                { value: "account", label: t("officeAccess.account") },
                { value: "teams", label: t("officeAccess.selected") },
              ]}
              value={draft.access_mode}
              disabled={!editable}
              onChange={(mode) => setDraft(withSpaceAccessMode(draft, mode))}
            />
            {draft.access_mode === "teams" ? (
              <TeamPicker
                legend={t("officeAccess.accessTeams")}
                teams={structure.teams}
                chosen={draft.team_ids}
                disabled={!editable}
                onChange={(team_ids) => setDraft({ ...draft, team_ids })}
              />
            ) : null}
            <TeamPicker
              legend={t("officeAccess.managerTeams")}
              teams={managerTeams}
              chosen={draft.manager_team_ids}
              disabled={!editable}
              onChange={(manager_team_ids) => setDraft({ ...draft, manager_team_ids })}
            />
            <AccessSummary
              teams={structure.teams}
              columns={[
                {
                  label: t("officeAccess.withAccess"),
                  ids: draft.access_mode === "account" ? structure.teams.map((team) => team.id) : draft.team_ids,
                },
                { label: t("officeAccess.manager"), ids: draft.manager_team_ids },
              ]}
            />
            <p className="text-xs text-muted-foreground">
              {draft.access_mode === "account" ? `${t("officeAccess.spaceAccountHint")} ` : ""}
              {t("officeAccess.spaceTableHint")} {t("officeAccess.spaceRoomsHint")}
              {space ? ` ${t("officeAccess.spaceImpact")}` : ""}
            </p>
          </div>
        ) : tab === "appearance" ? (
          <AppearanceFields value={appearance} onChange={setAppearance} disabled={!editable} />
        ) : (
          <section className="space-y-2">
            <h3 className="font-medium">{t("management.spaceManagement")}</h3>
            <p className="text-sm">{t("management.spaceManagementHint")}</p>
            <Button
              type="button"
              variant="destructive"
              disabled={roomsOfSpace.length > 0 || manager.operation.busy}
              onClick={() => space && void manager.deleteSpace(space)}
            >
              {t("management.deleteEmptySpace")}
            </Button>
          </section>
        )
      }
    </EditorForm>
  );
}
