import { useState } from "react";
import { useTeamAgentCards } from "@/features/agent-editor";
import { useAccountPresence } from "@/features/presence";
import { useAuth } from "@/features/auth";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Alert, AlertDescription, Skeleton } from "@/ui/kit/blocks";
import { Input } from "@/ui/kit/fields";
import { useAccountMembers, useMemberPermissions } from "../model/useAccountMembers";
import { matchingMembers, TEAM_KINDS, teamGrid, type TeamKind } from "../model/teamFilter";
import { InviteMemberDialog } from "./InviteMemberDialog";
import { MemberCard } from "./MemberCard";
import { PendingInvitesDialog } from "./PendingInvitesDialog";

const KIND_LABEL: Record<TeamKind, string> = {
  all: "users.filterAll",
  humans: "users.filterHumans",
  agents: "users.filterAgents",
  live: "users.filterLive",
};

/** The team page: the persona, the account's agents and people, their roles and rights, and the invitations. */
export function TeamAdminPage() {
  const t = useTranslate();
  const team = useAccountMembers();
  const rights = useMemberPermissions();
  const { user } = useAuth();
  const online = useAccountPresence(team.currentAccount?.id ?? null, user?.id ?? null);
  const [query, setQuery] = useState("");
  const [kind, setKind] = useState<TeamKind>("all");
  const agents = useTeamAgentCards({
    rights: { canCreate: rights.canCreateAgents, canWrite: rights.canManageAgents },
    query,
  });
  const grid = teamGrid({
    kind,
    people: matchingMembers(team.members, query),
    online,
    agentCount: agents.agents.length,
    personaMatches: agents.persona !== null,
  });
  const loading = (team.loading && team.members.length === 0) || (grid.showAgents && agents.loading);

  return (
    <div className="flex flex-col gap-4">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold">{t("users.title")}</h1>
          <p className="text-sm text-muted-foreground">
            {t("users.membersAndAgents", { account: team.currentAccount?.name ?? "" })}
          </p>
        </div>
        <div className="flex gap-2">
          {team.canInviteMembers ? (
            <>
              <PendingInvitesDialog
                invites={team.invites}
                inviteMember={team.inviteMember}
                removeInvite={team.removeInvite}
              />
              <InviteMemberDialog isAccountOwner={team.isAccountOwner} inviteMember={team.inviteMember} />
            </>
          ) : null}
          {agents.newAgentButton}
        </div>
      </header>
      <div className="flex flex-wrap items-center gap-2">
        <Input
          className="max-w-sm"
          placeholder={t("users.searchTeamPlaceholder")}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
        <div role="group" aria-label={t("users.filterKinds")} className="flex flex-wrap gap-1">
          {TEAM_KINDS.map((choice) => (
            <Button
              key={choice}
              size="sm"
              variant={choice === kind ? "secondary" : "ghost"}
              aria-pressed={choice === kind}
              onClick={() => setKind(choice)}
            >
              {t(KIND_LABEL[choice])}
              <span className="text-xs text-muted-foreground">{grid.counts[choice]}</span>
            </Button>
          ))}
        </div>
      </div>
      {team.error ? (
        <Alert variant="destructive">
          <AlertDescription>{team.error}</AlertDescription>
        </Alert>
      ) : null}
      {agents.extras}
      <section aria-label={t("users.members")} className="grid gap-3 sm:grid-cols-2 xl:grid-cols-3">
        {loading ? (
          Array.from({ length: 4 }, (_, index) => <Skeleton key={index} className="h-32" />)
        ) : (
          <>
            {grid.showPersona ? agents.persona : null}
            {grid.showAgents ? agents.agents : null}
            {grid.people.map((member) => (
              <MemberCard key={member.id} member={member} manage={team.isAccountOwner} actions={team} />
            ))}
          </>
        )}
      </section>
      {!loading && grid.emptyKey ? <p className="text-sm text-muted-foreground">{t(grid.emptyKey)}</p> : null}
    </div>
  );
}
