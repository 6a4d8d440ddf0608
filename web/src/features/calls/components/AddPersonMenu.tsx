import { UserPlus } from "lucide-react";
import { useMemo, useState } from "react";
import { UserAvatarImage } from "@/features/avatars";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuTrigger,
} from "@/ui/kit/DropdownMenu";
import { GROUP_LIMIT } from "../model/groupRooms";

export interface AddPersonCandidate {
  id: string;
  name: string;
  email: string;
  avatar: string | null;
}

export interface MemberEntry {
  user_id: string;
  profile: { full_name?: string | null; email?: string | null; avatar?: string | null };
}

/** The people who may be added: call-capable members not in the call, named and sorted by name. */
export function addPersonCandidates(
  members: readonly MemberEntry[],
  capable: ReadonlySet<string>,
  excluded: ReadonlySet<string>,
): AddPersonCandidate[] {
  return members
    .filter((member) => capable.has(member.user_id) && !excluded.has(member.user_id))
    .map((member) => {
      const email = member.profile.email ?? "";
      const name = member.profile.full_name?.trim() || email || member.user_id;
      return { id: member.user_id, name, email, avatar: member.profile.avatar ?? null };
    })
    .sort((a, b) => a.name.localeCompare(b.name));
}

export function filterCandidates(candidates: readonly AddPersonCandidate[], query: string): AddPersonCandidate[] {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return [...candidates];
  return candidates.filter(
    (candidate) => candidate.name.toLowerCase().includes(wanted) || candidate.email.toLowerCase().includes(wanted),
  );
}

/** The dock's menu that adds a colleague to the call, up to five people in all. */
export function AddPersonMenu({
  selfId,
  members,
  inCall,
  capable,
  container,
  onAdd,
}: {
  selfId: string | null;
  members: readonly MemberEntry[];
  /** The people in the call besides the user. */
  inCall: readonly string[];
  capable: ReadonlySet<string>;
  container?: HTMLElement | null;
  onAdd(userId: string): void;
}) {
  const t = useTranslate();
  const [query, setQuery] = useState("");
  const candidates = useMemo(
    () => addPersonCandidates(members, capable, new Set([...(selfId ? [selfId] : []), ...inCall])),
    [members, capable, selfId, inCall],
  );
  const count = inCall.length + 1;
  const full = count >= GROUP_LIMIT;
  const shown = filterCandidates(candidates, query);
  const title = full ? t("users.groupCallFull") : t("users.videoCallAddPersonTitle", { count: GROUP_LIMIT });
  return (
    <DropdownMenu onOpenChange={() => setQuery("")}>
      <DropdownMenuTrigger asChild disabled={full}>
        <Button size="icon" variant="secondary" title={title} aria-label={title}>
          <UserPlus aria-hidden />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent container={container} className="w-64">
        <DropdownMenuLabel title={t("users.videoCallAddPersonTitle", { count: GROUP_LIMIT })}>
          {t("users.videoCallAddPerson")} {count}/{GROUP_LIMIT}
        </DropdownMenuLabel>
        {candidates.length > 5 ? (
          <input
            className="mx-1 mb-1 w-[calc(100%-0.5rem)] rounded border bg-background px-2 py-1 text-sm"
            aria-label={t("users.searchAria")}
            placeholder={t("users.searchPlaceholder")}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Escape" || event.key === "Tab") return;
              if (event.key === "ArrowDown") {
                event.preventDefault();
                const first = event.currentTarget.parentElement?.querySelector<HTMLElement>("[role=menuitem]");
                first?.focus();
                return;
              }
              event.stopPropagation();
            }}
          />
        ) : null}
        {shown.map((person) => (
          <DropdownMenuItem key={person.id} onSelect={() => onAdd(person.id)}>
            <span className="size-6 overflow-hidden rounded-full">
              <UserAvatarImage avatar={person.avatar} name={person.name} />
            </span>
            <span className="flex-1 truncate">{person.name}</span>
            <span className="text-xs text-emerald-600">{t("users.statusOnline")}</span>
          </DropdownMenuItem>
        ))}
        {shown.length === 0 ? (
          <p className="px-2 py-1.5 text-sm text-muted-foreground">
            {candidates.length > 0 ? t("common.noResults") : t("users.videoCallAddPersonEmpty")}
          </p>
        ) : null}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
