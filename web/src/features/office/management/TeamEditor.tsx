// Creating or changing a team: details, members and agents (saved as they
// change), the rooms and spaces it is responsible for, and archiving it.
import { useState } from "react";
import { callOfficeRpc } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit";
import { useOfficeRuntime } from "../runtime/OfficeRuntime";
import type { OfficeTeam } from "../runtime/officeTypes";
import { EditorForm, NameAndDescription, type SubmitState } from "./editorParts";
import type { OfficeManager } from "./useOfficeManager";

type Role = OfficeTeam["members"][number]["role"];
type Props = { team: OfficeTeam | null; manager: OfficeManager; onSubmitState: (state: SubmitState) => void };

/** The calls that bring a team's agents to the chosen set, one per agent whose membership differs. */
export function agentChanges(current: readonly string[], chosen: readonly string[]) {
  return [
    ...chosen.filter((id) => !current.includes(id)).map((id) => ({ agentId: id, enabled: true })),
    ...current.filter((id) => !chosen.includes(id)).map((id) => ({ agentId: id, enabled: false })),
  ];
}

export function TeamEditor({ team, manager, onSubmitState }: Props) {
  const t = useTranslate();
  const runtime = useOfficeRuntime();
  const structure = runtime.data;
  const [draft, setDraft] = useState({ name: team?.name ?? "", description: team?.description ?? "" });
  const [adding, setAdding] = useState<string[]>([]);
  const [addRole, setAddRole] = useState<Role>("member");
  const busy = manager.operation.busy;
  const editable = (team ? team.can_manage : structure.is_admin) && !busy;
  const roles: Role[] = team?.can_own ? ["member", "admin", "owner"] : ["member", "admin"];
  const nameOf = (id: string, list: Array<{ id: string; name: string }>) =>
    list.find((entry) => entry.id === id)?.name ?? id;
  const tabs = !team
    ? (["details"] as const)
    : team.can_own
      ? (["details", "members", "agents", "responsibilities", "management"] as const)
      : (["details", "members", "agents", "responsibilities"] as const);

  const setMember = (userId: string, role: Role | null) =>
    team &&
    manager.operation.run(() =>
      callOfficeRpc("office_set_team_member", { p_team_id: team.id, p_user_id: userId, p_role: role }),
    );
  const addMembers = () =>
    team &&
    manager.operation.run(async () => {
      for (const userId of adding)
        await callOfficeRpc("office_set_team_member", { p_team_id: team.id, p_user_id: userId, p_role: addRole });
      setAdding([]);
    });
  const setAgents = (chosen: string[]) =>
    team &&
    manager.operation.run(async () => {
      for (const change of agentChanges(team.agent_ids, chosen))
        await callOfficeRpc("office_set_team_agent", {
          p_team_id: team.id,
          p_agent_id: change.agentId,
          p_enabled: change.enabled,
        });
    });
  const save = () =>
    manager.operation.run(
      () =>
        callOfficeRpc("office_save_team", {
          p_account_id: structure.account_id,
          p_team_id: team?.id ?? null,
          p_name: draft.name.trim(),
          p_description: draft.description,
        }),
      manager.reset,
    );

  const spaceName = (id: string) => structure.spaces.find((space) => space.id === id)?.name ?? "";
  const associated = team ? structure.rooms.filter((room) => room.associated_team_ids.includes(team.id)) : [];
  const curated = team ? structure.rooms.filter((room) => room.manager_team_ids.includes(team.id)) : [];
  const managed = team ? structure.spaces.filter((space) => space.manager_team_ids.includes(team.id)) : [];
  const outsiders = structure.people.filter((person) => !team?.members.some((member) => member.user_id === person.id));

  return (
    <EditorForm
      tabs={tabs}
      onSubmit={() => void save()}
      problem={null}
      onSubmitState={onSubmitState}
      submit={{
        label: t(team ? "management.saveTeam" : "management.createTeam"),
        disabled: !editable || !draft.name.trim(),
      }}
    >
      {(tab) =>
        tab === "details" ? (
          <NameAndDescription
            subject="team"
            name={draft.name}
            description={draft.description}
            maxDescription={500}
            disabled={!editable}
            onChange={(change) => setDraft({ ...draft, ...change })}
          />
        ) : tab === "members" && team ? (
          <div className="space-y-3">
            <p className="text-xs text-muted-foreground">{t("management.autoSaved")}</p>
            <ul className="space-y-1" aria-label={t("management.tab_members")}>
              {team.members.map((member) => (
                <li key={member.user_id} className="flex items-center gap-2 text-sm">
                  <span className="flex-1">{nameOf(member.user_id, structure.people)}</span>
                  <select
                    aria-label={t("management.roleOf", { name: nameOf(member.user_id, structure.people) })}
                    className="rounded border px-1"
                    value={member.role}
                    disabled={!team.can_manage || busy || (member.role === "owner" && !team.can_own)}
                    onChange={(event) => void setMember(member.user_id, event.target.value as Role)}
                  >
                    {(member.role === "owner" && !team.can_own ? [...roles, "owner" as const] : roles).map((role) => (
                      <option key={role} value={role}>
                        {t(`management.role_${role}`)}
                      </option>
                    ))}
                  </select>
                  <Button
                    type="button"
                    size="sm"
                    variant="ghost"
                    disabled={!team.can_manage || busy || (member.role === "owner" && !team.can_own)}
                    onClick={() => void setMember(member.user_id, null)}
                  >
                    {t("management.remove")}
                  </Button>
                </li>
              ))}
            </ul>
            {team.can_manage && outsiders.length > 0 ? (
              <fieldset className="space-y-1 rounded border p-2" disabled={busy}>
                <legend className="text-sm font-medium">{t("management.addPeople")}</legend>
                {outsiders.map((person) => (
                  <label key={person.id} className="flex items-center gap-2 text-sm">
                    <input
                      type="checkbox"
                      checked={adding.includes(person.id)}
                      onChange={(event) =>
                        setAdding(
                          event.target.checked ? [...adding, person.id] : adding.filter((id) => id !== person.id),
                        )
                      }
                    />
                    {person.name}
                  </label>
                ))}
                <label className="text-sm">
                  {t("management.addAs")}
                  <select
                    className="ml-2 rounded border px-1"
                    value={addRole}
                    onChange={(event) => setAddRole(event.target.value as Role)}
                  >
                    {roles.map((role) => (
                      <option key={role} value={role}>
                        {t(`management.role_${role}`)}
                      </option>
                    ))}
                  </select>
                </label>
                <Button type="button" size="sm" disabled={adding.length === 0} onClick={() => void addMembers()}>
                  {t("management.add")}
                </Button>
              </fieldset>
            ) : null}
          </div>
        ) : tab === "agents" && team ? (
          <fieldset className="space-y-1" disabled={!team.can_manage || busy}>
            <legend className="text-xs text-muted-foreground">{t("management.autoSaved")}</legend>
            {structure.agents.map((agent) => (
              <label key={agent.id} className="flex items-center gap-2 text-sm">
                <input
                  type="checkbox"
                  checked={team.agent_ids.includes(agent.id)}
                  onChange={(event) =>
                    void setAgents(
                      event.target.checked
                        ? [...team.agent_ids, agent.id]
                        : team.agent_ids.filter((id) => id !== agent.id),
                    )
                  }
                />
                {agent.name}
              </label>
            ))}
          </fieldset>
        ) : tab === "responsibilities" && team ? (
          <section className="space-y-2 text-sm">
            <h3 className="font-medium">{t("management.responsibilities")}</h3>
            <h4>{t("management.associatedRooms")}</h4>
            {associated.length === 0 ? <p>{t("management.noAssociated")}</p> : null}
            <ul className="flex flex-wrap gap-1">
              {associated.map((room) => (
                <li key={room.id} className="rounded bg-slate-100 px-2 text-xs">
                  {spaceName(room.space_id)} / {room.name}
                  {room.archived_at ? t("management.archivedSuffix") : ""}
                </li>
              ))}
            </ul>
            <h4>{t("management.managedSpaces")}</h4>
            {managed.length === 0 ? <p>{t("management.noManaged")}</p> : null}
            <ul className="flex flex-wrap gap-1">
              {managed.map((space) => (
                <li key={space.id} className="rounded bg-slate-100 px-2 text-xs">
                  {space.name}
                </li>
              ))}
            </ul>
            <h4>{t("management.curatedRooms")}</h4>
            {curated.length === 0 ? <p>{t("management.noCurated")}</p> : null}
            <ul className="flex flex-wrap gap-1">
              {curated.map((room) => (
                <li key={room.id} className="rounded bg-slate-100 px-2 text-xs">
                  {spaceName(room.space_id)} / {room.name}
                </li>
              ))}
            </ul>
          </section>
        ) : team ? (
          <section className="space-y-2">
            <h3 className="font-medium">{t("management.archiveTeam")}</h3>
            <p className="text-sm">{t("management.archiveTeamHint")}</p>
            <Button type="button" variant="outline" disabled={busy} onClick={() => void manager.archiveTeam(team)}>
              {t("management.archiveTeam")}
            </Button>
          </section>
        ) : null
      }
    </EditorForm>
  );
}
