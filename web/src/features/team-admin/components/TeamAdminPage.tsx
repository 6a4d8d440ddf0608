import { useState } from "react";
import { TeamAgents } from "@/features/agent-editor";
import { useTranslate } from "@/platform/i18n/locale";
import { Alert, AlertDescription, Skeleton } from "@/ui/kit/blocks";
import { Input } from "@/ui/kit/fields";
import { useAccountMembers, useMemberPermissions } from "../model/useAccountMembers";
import { matchingMembers } from "../model/teamFilter";
import { InviteMemberDialog } from "./InviteMemberDialog";
import { MemberCard } from "./MemberCard";
import { PendingInvitesDialog } from "./PendingInvitesDialog";

/** The team page: the account's people, their roles and rights, and the invitations. */
export function TeamAdminPage() {
  const t = useTranslate();
  const team = useAccountMembers();
  const rights = useMemberPermissions();
  const [query, setQuery] = useState("");
  const people = matchingMembers(team.members, query);

  return (
    <div className="flex flex-col gap-4">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold">{t("users.title")}</h1>
          <p className="text-sm text-muted-foreground">
            {t("users.membersAndAgents", { account: team.currentAccount?.name ?? "" })}
          </p>
        </div>
        {team.canInviteMembers ? (
          <div className="flex gap-2">
            <PendingInvitesDialog
              invites={team.invites}
              inviteMember={team.inviteMember}
              removeInvite={team.removeInvite}
            />
            <InviteMemberDialog isAccountOwner={team.isAccountOwner} inviteMember={team.inviteMember} />
          </div>
        ) : null}
      </header>
      <Input
        placeholder={t("users.searchTeamPlaceholder")}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      {team.error ? (
        <Alert variant="destructive">
          <AlertDescription>{team.error}</AlertDescription>
        </Alert>
      ) : null}
      <TeamAgents rights={{ canCreate: rights.canCreateAgents, canWrite: rights.canManageAgents }} query={query} />
      <section aria-label={t("users.members")} className="grid gap-3 sm:grid-cols-2 xl:grid-cols-3">
        {team.loading && team.members.length === 0
          ? Array.from({ length: 4 }, (_, index) => <Skeleton key={index} className="h-32" />)
          : people.map((member) => (
              <MemberCard key={member.id} member={member} manage={team.isAccountOwner} actions={team} />
            ))}
      </section>
      {!team.loading && people.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t("users.emptyMembers")}</p>
      ) : null}
    </div>
  );
}
