-- Autopilot acts on a person's behalf, so turning it on or changing what it
-- may do needs the right to write the project's tasks, not only to read
-- them, whether through the switch's upsert or office_save_autopilot. The
-- row stays the caller's own: user_id is pinned to the caller.
-- The options name the testers autopilot may use with what the dialog shows
-- of them, the status counts what autopilot has in hand, and a saved rule
-- set names only known action kinds and modes, an assignee of the project
-- and a tester of the account.

drop policy office_autonomy_rules_own on public.office_autonomy_rules;
create policy office_autonomy_rules_read on public.office_autonomy_rules for select to authenticated
  using (user_id = auth.uid() and private.can_read_project(project_id));
create policy office_autonomy_rules_insert on public.office_autonomy_rules for insert to authenticated
  with check (user_id = auth.uid() and private.can_write_project(project_id));
create policy office_autonomy_rules_update on public.office_autonomy_rules for update to authenticated
  using (user_id = auth.uid() and private.can_write_project(project_id))
  with check (user_id = auth.uid() and private.can_write_project(project_id));
create policy office_autonomy_rules_delete on public.office_autonomy_rules for delete to authenticated
  using (user_id = auth.uid());
grant delete on public.office_autonomy_rules to authenticated;

-- A rule set: an object whose keys are action kinds and whose values are modes.
create function private.is_valid_autopilot_rules(p_rules jsonb) returns boolean
language sql immutable set search_path = ''
as $$
  select jsonb_typeof(p_rules) = 'object'
     and not exists (
       select 1 from jsonb_each(p_rules) r
       where r.key not in ('create_task', 'assign_task', 'comment_task', 'delegate', 'request', 'mission')
          or jsonb_typeof(r.value) <> 'string'
          or r.value #>> '{}' not in ('observe', 'prepare', 'execute'))
$$;

-- A tester is suggested when it reads as one (its name, description or a
-- skill speaks of tests), and configured when it has a provider and a model.
create or replace function public.office_autopilot_options(p_account_id uuid, p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project_of_account(p_account_id, p_project_id);
begin
  return jsonb_build_object(
    'people', (select coalesce(jsonb_agg(jsonb_build_object('id', p.id, 'name', coalesce(nullif(p.full_name, ''), p.email),
                                                            'full_name', p.full_name, 'email', p.email, 'avatar', p.avatar)
                                         order by p.full_name, p.id), '[]')
               from public.project_members m join public.profiles p on p.id = m.user_id
               where m.project_id = project.id),
    'testers', (select coalesce(jsonb_agg(jsonb_build_object(
                  'id', a.id, 'name', a.name,
                  'suggested', (a.name ~* '(test|qa|verific)' or a.description ~* '(test|qa|verific)'
                                or exists (select 1 from public.agent_skills s join public.skills k on k.id = s.skill_id
                                           where s.agent_id = a.id and (k.slug ~* '(test|qa)' or k.name ~* '(test|qa)'))),
                  'configured', (a.provider <> '' and a.model <> ''))
                order by a.name, a.id), '[]')
                from public.agents a where a.account_id = project.account_id and not a.is_tobbin));
end
$$;

-- What autopilot has in hand on the project: tasks in the run, queue and
-- review columns, and the caller's prepared actions waiting for approval.
create or replace function public.office_autopilot_status(p_account_id uuid, p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project_of_account(p_account_id, p_project_id);
begin
  return (
    select jsonb_build_object(
      'running', count(*) filter (where c.agent_role = 'run'),
      'queued', count(*) filter (where c.agent_role = 'queue'),
      'review', count(*) filter (where c.agent_role = 'review'),
      'decisions', (select count(*) from public.office_autonomy_actions a
                    where a.project_id = project.id and a.user_id = auth.uid()
                      and a.status = 'prepared' and not a.approved))
    from public.tasks t
    join public.account_columns c on c.account_id = t.account_id and c.key = t.status
    where t.project_id = project.id and t.archived_at is null and t.work_context <> 'personal');
end
$$;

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
end
$$;

revoke execute on function private.is_valid_autopilot_rules(jsonb) from public;
revoke execute on function public.office_autopilot_options(uuid, uuid), public.office_autopilot_status(uuid, uuid),
  public.office_save_autopilot(uuid, uuid, boolean, jsonb, uuid, uuid) from public, anon;
grant execute on function public.office_autopilot_options(uuid, uuid), public.office_autopilot_status(uuid, uuid),
  public.office_save_autopilot(uuid, uuid, boolean, jsonb, uuid, uuid) to authenticated, service_role;
