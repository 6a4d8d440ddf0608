import { Archive, LogOut, UserRound } from "lucide-react";
import { Link, useNavigate } from "react-router";
import { useAuth } from "@/features/auth";
import { useTranslate } from "@/platform/i18n/locale";
import { InitialsAvatar } from "@/ui/InitialsAvatar";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/ui/kit/DropdownMenu";

const MENU_LINKS = [
  { to: "/archive", label: "nav.archive", icon: Archive },
  { to: "/profile", label: "nav.profile", icon: UserRound },
];

/** The user's own menu: profile, archive and signing out. */
export function UserMenu() {
  const t = useTranslate();
  const navigate = useNavigate();
  const { profile, user, logout } = useAuth();
  const name = profile?.full_name?.trim() || user?.email || "";
  const signOut = async () => {
    await logout();
    navigate("/", { replace: true });
  };
  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        className="relative rounded-full"
        title={t("nav.profile")}
        aria-label={t("nav.profileMenu")}
        data-testid="user-menu"
      >
        <InitialsAvatar name={name} className="size-8" />
        <span className="sr-only" data-testid="signed-in-user">
          {name}
        </span>
        <span
          aria-hidden
          className="absolute -bottom-0.5 -right-0.5 size-3 rounded-full border-2 border-background bg-emerald-500"
        />
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-56">
        <p className="truncate px-2 py-1.5 text-sm font-medium">{name}</p>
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
