import { Check, ChevronDown, ExternalLink, Settings } from "lucide-react";
import { useState } from "react";
import { Link, useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/ui/kit/DropdownMenu";
import { useMemberPermissions } from "@/features/team-admin";
import { initialsOf, newAccountAddress, roleLabelKey } from "../model/headerItems";

function AccountBadge({ name }: { name: string }) {
  return (
    <span
      aria-hidden
      className="inline-flex size-7 shrink-0 items-center justify-center rounded-md bg-primary text-xs font-bold text-primary-foreground"
    >
      {initialsOf(name)}
    </span>
  );
}

/** The account in use, and the way to another of the user's accounts. */
export function AccountSwitcher() {
  const t = useTranslate();
  const navigate = useNavigate();
  const { accounts, currentAccount, switchAccount } = useAuth();
  const { canManageAccount } = useMemberPermissions();
  const [switching, setSwitching] = useState<string | null>(null);
  if (!currentAccount) return null;
  const registration = newAccountAddress();

  const choose = async (accountId: string) => {
    if (accountId === currentAccount.id || switching) return;
    setSwitching(accountId);
    try {
      await switchAccount(accountId);
      navigate("/dashboard", { replace: true });
    } catch (failure) {
      toast.error(failure instanceof Error && failure.message ? failure.message : t("errors.operationFailed"));
    } finally {
      setSwitching(null);
    }
  };

  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        className="flex items-center gap-2 rounded-lg px-1.5 py-1 text-left hover:bg-accent"
        data-testid="account-switcher"
      >
        <AccountBadge name={currentAccount.name} />
        <span className="hidden min-w-0 flex-col min-[1000px]:flex">
          <span className="truncate text-sm font-medium" data-testid="current-account">
            {currentAccount.name}
          </span>
          <span className="text-xs text-muted-foreground">{t(roleLabelKey(currentAccount.role))}</span>
        </span>
        <ChevronDown aria-hidden className="size-4 text-muted-foreground" />
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-64">
        <DropdownMenuLabel>{t("account.yourAccounts")}</DropdownMenuLabel>
        {accounts.map((account) => (
          <DropdownMenuItem
            key={account.id}
            disabled={switching === account.id}
            onSelect={() => void choose(account.id)}
          >
            <AccountBadge name={account.name} />
            <span className="flex-1 truncate">{account.name}</span>
            {account.id === currentAccount.id ? <Check aria-hidden className="size-4" /> : null}
          </DropdownMenuItem>
        ))}
        <DropdownMenuSeparator />
        {canManageAccount ? (
          <DropdownMenuItem asChild>
            <Link to="/account/settings">
              <Settings aria-hidden className="size-4" />
              {t("account.title")}
            </Link>
          </DropdownMenuItem>
        ) : null}
        {registration ? (
          <DropdownMenuItem asChild>
            <a href={registration} target="_blank" rel="noreferrer">
              <ExternalLink aria-hidden className="size-4" />
              {t("account.newAccount")}
            </a>
          </DropdownMenuItem>
        ) : null}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
