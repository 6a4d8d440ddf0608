import { useState } from "react";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { useMemberPermissions } from "@/features/team-admin";
import { callOfficeRpc } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { Label, Switch } from "@/ui/kit/fields";
import { SectionHeader } from "./SectionHeader";

/** Whether the games leaderboard is shown to the whole account. */
export function GamesSection() {
  const t = useTranslate();
  const { currentAccount, loadAccounts } = useAuth();
  const { canManageAccount } = useMemberPermissions();
  const [saving, setSaving] = useState(false);

  const change = async (visible: boolean) => {
    if (!currentAccount) return;
    setSaving(true);
    try {
      await callOfficeRpc("set_account_games_leaderboard", { p_account_id: currentAccount.id, p_visible: visible });
      await loadAccounts({ silent: true });
      toast.success(t("account.gamesSaved"));
    } catch (failure) {
      toast.error((failure instanceof Error && failure.message.trim()) || t("account.saveFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="flex flex-col gap-4">
      <SectionHeader title={t("account.gamesTitle")} body={t("account.gamesBody")} />
      <Label className="flex items-center gap-3">
        <Switch
          checked={currentAccount?.games_leaderboard_visible === true}
          disabled={!currentAccount || !canManageAccount || saving}
          onChange={(event) => void change(event.target.checked)}
        />
        {t("account.showLeaderboard")}
      </Label>
    </section>
  );
}
