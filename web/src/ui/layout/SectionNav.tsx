import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { NavLink } from "react-router";
import { mergeClassNames } from "@/ui/mergeClassNames";

export interface SectionNavLink {
  to: string;
  label: string;
  hint: string;
  icon: LucideIcon;
}

export interface SectionNavGroup {
  label: string;
  links: SectionNavLink[];
}

/** The side navigation of a settings page: groups of sections, each with its hint. */
export function SectionNav({
  label,
  groups,
  footer,
}: {
  label: string;
  groups: SectionNavGroup[];
  footer?: ReactNode;
}) {
  return (
    <nav aria-label={label} className="flex flex-col gap-4">
      {groups.map((group) => (
        <div key={group.label} className="flex flex-col gap-1">
          <p className="px-2 text-xs font-semibold uppercase text-muted-foreground">{group.label}</p>
          {group.links.map(({ to, label: linkLabel, hint, icon: Icon }) => (
            <NavLink
              key={to}
              to={to}
              end
              className={({ isActive }) =>
                mergeClassNames("flex gap-2 rounded-lg px-2 py-1.5 text-sm hover:bg-accent", isActive && "bg-accent")
              }
            >
              <Icon aria-hidden className="mt-0.5 size-4 shrink-0" />
              <span>
                <span className="block font-medium">{linkLabel}</span>
                <span className="hidden text-xs text-muted-foreground lg:block">{hint}</span>
              </span>
            </NavLink>
          ))}
        </div>
      ))}
      {footer}
    </nav>
  );
}
