import { useEffect, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { UserAvatarImage } from "@/features/avatars";
import { grantRunnerAccess, loadRunGrantees, revokeRunnerAccess } from "@/features/runners";
import { useAccountMembers } from "@/features/team-admin";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { Switch } from "@/ui/kit/fields";

const failureText = (failure: unknown, fallback: string) =>
  failure instanceof Error && failure.message ? failure.message : fallback;

function useRunGrantees(userId: string | null) {
  const t = useTranslate();
  const [grantees, setGrantees] = useState<ReadonlySet<string>>(new Set());
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    if (!userId) return;
    let live = true;
    setLoading(true);
    loadRunGrantees(userId)
      .then(
        (ids) => live && setGrantees(new Set(ids)),
        (failure: unknown) => {
          if (!live) return;
          setGrantees(new Set());
          toast.error(failureText(failure, t("profile.runnerGrantsSaveFailed")));
        },
      )
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [userId, t]);
  return { grantees, setGrantees, loading };
}

/** Who of the account may run tasks on this user's computers: one switch per other member. */
export function RunnerGrantsSection() {
  const t = useTranslate();
  const { user } = useAuth();
  const team = useAccountMembers();
  const userId = user?.id ?? null;
  const { grantees, setGrantees, loading } = useRunGrantees(userId);
  const saving = useRef(false);
  const others = team.members.filter((member) => member.user_id !== userId);

  const toggle = async (granteeId: string, on: boolean) => {
    if (!userId || saving.current) return;
    saving.current = true;
    const before = grantees;
    const next = new Set(before);
    if (on) next.add(granteeId);
    else next.delete(granteeId);
    setGrantees(next);
    try {
      await (on ? grantRunnerAccess(userId, granteeId) : revokeRunnerAccess(userId, granteeId));
    } catch (failure) {
      setGrantees(before);
      toast.error(failureText(failure, t("profile.runnerGrantsSaveFailed")));
    } finally {
      saving.current = false;
    }
  };

  const body = () => {
    if (!team.currentAccount) return <p className="text-sm">{t("profile.runnerGrantsNoAccount")}</p>;
    if (team.loading || loading) return <p className="text-sm">{t("profile.runnerGrantsLoading")}</p>;
    if (others.length === 0) return <p className="text-sm">{t("profile.runnerGrantsEmpty")}</p>;
    return (
      <ul className="flex flex-col divide-y">
        {others.map((member) => {
          const fullName = member.profile.full_name?.trim() ?? "";
          const name = fullName || member.profile.email;
          return (
            <li key={member.user_id} className="flex items-center gap-3 py-2">
              <UserAvatarImage avatar={member.profile.avatar} name={name} className="size-8" />
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-medium">{name}</p>
                {fullName ? <p className="truncate text-xs text-muted-foreground">{member.profile.email}</p> : null}
              </div>
              <Switch
                aria-label={t("profile.runnerGrantsToggle", { name })}
                checked={grantees.has(member.user_id)}
                onChange={(event) => void toggle(member.user_id, event.target.checked)}
              />
            </li>
          );
        })}
      </ul>
    );
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("profile.runnerGrantsTitle")}</CardTitle>
        <CardDescription>{t("profile.runnerGrantsBody")}</CardDescription>
      </CardHeader>
      <CardContent>{body()}</CardContent>
    </Card>
  );
}
