import { Archive, Check, LogOut, UserRound } from "lucide-react";
import { Link, useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { UserAvatarImage } from "@/features/avatars";
import { PERSON_STATUSES, STATUS_DOT, useAppPresence, useMyPresenceStatus } from "@/features/presence";
import { useTranslate } from "@/platform/i18n/locale";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/ui/kit/DropdownMenu";
import { mergeClassNames } from "@/ui/mergeClassNames";

const MENU_LINKS = [
  { to: "/archive", label: "nav.archive", icon: Archive },
  { to: "/profile", label: "nav.profile", icon: UserRound },
];

/** The user's own menu: the status the account sees, profile, archive and signing out. */
export function UserMenu() {
  const t = useTranslate();
  const navigate = useNavigate();
  const { profile, user, logout } = useAuth();
  // Being in the header keeps this page announced on the account's presence channel.
  useAppPresence();
  const [status, setStatus] = useMyPresenceStatus();
  const name = profile?.full_name?.trim() || user?.email || "";
  const statusLabel = t(`presence.${status}`);
  const signOut = async () => {
    await logout();
    navigate("/", { replace: true });
  };
  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        className="relative rounded-full"
        title={`${t("nav.profile")} · ${statusLabel}`}
        aria-label={`${t("nav.profileMenu")}, ${statusLabel}`}
        data-testid="user-menu"
      >
        <UserAvatarImage avatar={profile?.avatar} name={name} className="size-8" />
        <span className="sr-only" data-testid="signed-in-user">
          {name}
        </span>
        <span
          aria-hidden
          className={mergeClassNames(
            "absolute -bottom-0.5 -right-0.5 size-3 rounded-full border-2 border-background",
            STATUS_DOT[status],
          )}
        />
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-56">
        <p className="truncate px-2 py-1.5 text-sm font-medium">{name}</p>
        <DropdownMenuSeparator />
        <DropdownMenuLabel>{t("nav.myStatus")}</DropdownMenuLabel>
        {PERSON_STATUSES.map((choice) => (
          <DropdownMenuItem key={choice} onSelect={() => setStatus(choice)}>
            <span aria-hidden className={mergeClassNames("size-2.5 rounded-full", STATUS_DOT[choice])} />
            {t(`presence.${choice}`)}
            {choice === status ? <Check aria-hidden className="ml-auto size-4" /> : null}
          </DropdownMenuItem>
        ))}
        <DropdownMenuSeparator />
        {MENU_LINKS.map(({ to, label, icon: Icon }) => (
          <DropdownMenuItem key={to} asChild>
            <Link to={to}>
              <Icon aria-hidden className="size-4" />
              {t(label)}
            </Link>
          </DropdownMenuItem>
        ))}
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={() => void signOut()}>
          <LogOut aria-hidden className="size-4" />
          {t("nav.logout")}
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
