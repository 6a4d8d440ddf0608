// The profile's sections, in two groups; some exist only in the desktop application.
import { Bot, KeyRound, MonitorSmartphone, Sparkles, UserRound, Users, type LucideIcon } from "lucide-react";

export const PROFILE_PATH = "/profile";
export const PROFILE_AGENTS_PATH = "/profile/agents";

export interface ProfileSection {
  path: string;
  labelKey: string;
  hintKey: string;
  icon: LucideIcon;
  desktopOnly: boolean;
}

export interface ProfileSectionGroup {
  labelKey: string;
  sections: ProfileSection[];
}

const GROUPS: ProfileSectionGroup[] = [
  {
    labelKey: "profile.title",
    sections: [
      {
        path: PROFILE_PATH,
        labelKey: "profile.personalTitle",
        hintKey: "profile.personalSubtitle",
        icon: UserRound,
        desktopOnly: false,
      },
      {
        path: "/profile/media",
        labelKey: "profile.mediaTitle",
        hintKey: "profile.mediaBody",
        icon: MonitorSmartphone,
        desktopOnly: true,
      },
      {
        path: "/profile/security",
        labelKey: "profile.securityTitle",
        hintKey: "profile.securityBody",
        icon: KeyRound,
        desktopOnly: false,
      },
    ],
  },
  {
    labelKey: "account.aiIntegrations",
    sections: [
      {
        path: "/profile/skills",
        labelKey: "profile.personalSkillsTitle",
        hintKey: "profile.personalSkillsBody",
        icon: Sparkles,
        desktopOnly: false,
      },
      {
        path: PROFILE_AGENTS_PATH,
        labelKey: "account.agents",
        hintKey: "account.agentsHint",
        icon: Bot,
        desktopOnly: true,
      },
      {
        path: "/profile/runners",
        labelKey: "profile.runnerGrantsTitle",
        hintKey: "profile.runnerGrantsBody",
        icon: Users,
        desktopOnly: false,
      },
    ],
  },
];

/** The groups this application shows: without the desktop-only sections in a browser, and without empty groups. */
export function profileSectionGroups(desktop: boolean): ProfileSectionGroup[] {
  return GROUPS.map((group) => ({
    ...group,
    sections: group.sections.filter((section) => desktop || !section.desktopOnly),
  })).filter((group) => group.sections.length > 0);
}

/** Where a path of the profile leads: itself, or the personal section for one this application does not show. */
export function profilePathFor(path: string, desktop: boolean): string {
  const section = GROUPS.flatMap((group) => group.sections).find((entry) => entry.path === path);
  return section && section.desktopOnly && !desktop ? PROFILE_PATH : path;
}
