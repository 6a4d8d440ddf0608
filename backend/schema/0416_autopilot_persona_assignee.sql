-- The person autopilot hands new tasks to is the default assignee of the
-- caller's persona: the dialog reads it from office_brain_task_defaults, so
-- a save writes the chosen one back there too (none clears it), and the next
-- opening, on this project or another, starts from it.

create or replace function public.office_save_autopilot(p_account_id uuid, p_project_id uuid, p_enabled boolean,
                                                        p_rules jsonb, p_assignee_id uuid, p_tester_agent_id uuid)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project_of_account(p_account_id, p_project_id, 'write');
begin
  if p_enabled is null then
    raise exception 'Dati non validi: p_enabled.' using errcode = 'PJ008';
  end if;
  if p_rules is not null and not private.is_valid_autopilot_rules(p_rules) then
    raise exception 'Dati non validi: p_rules.' using errcode = 'PJ008';
  end if;
  if p_assignee_id is not null and not exists (
      select 1 from public.project_members where project_id = project.id and user_id = p_assignee_id) then
    raise exception 'Dati non validi: p_assignee_id.' using errcode = 'PJ008';
  end if;
  if p_tester_agent_id is not null and not exists (
      select 1 from public.agents where id = p_tester_agent_id and account_id = project.account_id) then
    raise exception 'Dati non validi: p_tester_agent_id.' using errcode = 'PJ008';
  end if;
  insert into public.office_autonomy_rules (account_id, user_id, project_id, enabled, rules, assignee_id, tester_agent_id)
  values (project.account_id, auth.uid(), project.id, p_enabled, coalesce(p_rules, '{}'), p_assignee_id, p_tester_agent_id)
  on conflict (account_id, user_id, project_id) do update
    set enabled = excluded.enabled, rules = excluded.rules, assignee_id = excluded.assignee_id,
        tester_agent_id = excluded.tester_agent_id;
  insert into public.office_brain_task_defaults (account_id, user_id, assignee_id)
  values (project.account_id, auth.uid(), p_assignee_id)
  on conflict (account_id, user_id) do update set assignee_id = excluded.assignee_id;
end
$$;
