-- The read policies of the project and task tables ask once per statement
-- which projects the caller reaches, instead of once per row: a board of a
-- thousand tasks was read at some 300 µs a row. The rule itself is the one
-- of 0300 and 0310 (can_read_project, and a personal scratch task only for
-- its user); tables without a project column follow the readable rows of
-- their parent table.

create function private.readable_project_ids() returns uuid[]
language sql stable security definer set search_path = ''
as $$
  select coalesce(array_agg(p.id), '{}')
  from public.projects p
  where p.account_id in (select m.account_id from public.account_members m where m.user_id = auth.uid())
    and private.can_read_project(p.id)
$$;

-- Scratch tasks of other users inside the readable projects.
create function private.hidden_task_ids() returns uuid[]
language sql stable security definer set search_path = ''
as $$
  select coalesce(array_agg(t.id), '{}')
  from public.tasks t
  where t.project_id = any (private.readable_project_ids())
    and t.work_context = 'personal' and t.user_id is distinct from auth.uid()
$$;

revoke execute on all functions in schema private from public;
grant execute on function private.readable_project_ids(), private.hidden_task_ids() to authenticated, service_role;

-- Tables with a project column.
drop policy projects_read on public.projects;
create policy projects_read on public.projects for select to authenticated
  using (id = any ((select private.readable_project_ids())::uuid[]));

do $$
declare
  reads text[][] := array[
    ['project_members', 'project_members_read'], ['project_messages', 'project_messages_read'],
    ['project_plans', 'project_plans_read'], ['project_analyses', 'project_analyses_read'],
    ['project_document_drafts', 'project_document_drafts_read'],
    ['project_document_revisions', 'project_document_revisions_read'],
    ['project_resources', 'project_resources_read'], ['project_lessons', 'project_lessons_read'],
    ['project_learning_runs', 'project_learning_runs_read'], ['project_learning_reviews', 'project_learning_reviews_read'],
    ['project_task_approval_policies', 'project_task_approval_policies_read'],
    ['task_git_links', 'task_git_links_read']];
  task_reads text[][] := array[
    ['task_board_states', 'task_board_states_read'], ['task_comments', 'task_comments_read'],
    ['task_attachments', 'task_attachments_read'], ['task_activity_events', 'task_activity_events_read'],
    ['task_approval_states', 'task_approval_states_read'], ['task_executions', 'task_executions_read']];
  -- tables without a project column: their task must be readable
  task_links text[][] := array[
    ['task_dependencies', 'task_dependencies_read'], ['task_assignees', 'task_assignees_read'],
    ['task_agent_assignees', 'task_agent_assignees_read'], ['task_tags', 'task_tags_read'],
    ['task_prereviews', 'task_prereviews_read']];
  entry text[];
begin
  foreach entry slice 1 in array reads loop
    execute format('drop policy %I on public.%I', entry[2], entry[1]);
    execute format('create policy %I on public.%I for select to authenticated
                    using (project_id = any ((select private.readable_project_ids())::uuid[]))', entry[2], entry[1]);
  end loop;
  foreach entry slice 1 in array task_reads loop
    execute format('drop policy %I on public.%I', entry[2], entry[1]);
    execute format('create policy %I on public.%I for select to authenticated
                    using (project_id = any ((select private.readable_project_ids())::uuid[])
                           and not task_id = any ((select private.hidden_task_ids())::uuid[]))', entry[2], entry[1]);
  end loop;
  foreach entry slice 1 in array task_links loop
    execute format('drop policy %I on public.%I', entry[2], entry[1]);
    execute format('create policy %I on public.%I for select to authenticated
                    using (task_id in (select t.id from public.tasks t))', entry[2], entry[1]);
  end loop;
end
$$;

drop policy tasks_read on public.tasks;
create policy tasks_read on public.tasks for select to authenticated
  using (project_id = any ((select private.readable_project_ids())::uuid[])
         and (work_context <> 'personal' or user_id = (select auth.uid())));

drop policy project_plan_phases_read on public.project_plan_phases;
create policy project_plan_phases_read on public.project_plan_phases for select to authenticated
  using (plan_id in (select p.id from public.project_plans p));
drop policy project_plan_tasks_read on public.project_plan_tasks;
create policy project_plan_tasks_read on public.project_plan_tasks for select to authenticated
  using (plan_id in (select p.id from public.project_plans p));
drop policy project_analysis_replies_read on public.project_analysis_replies;
create policy project_analysis_replies_read on public.project_analysis_replies for select to authenticated
  using (analysis_id in (select a.id from public.project_analyses a));
drop policy task_comment_mentions_read on public.task_comment_mentions;
create policy task_comment_mentions_read on public.task_comment_mentions for select to authenticated
  using (comment_id in (select c.id from public.task_comments c));

drop policy ai_chats_read on public.ai_chats;
create policy ai_chats_read on public.ai_chats for select to authenticated
  using (project_id = any ((select private.readable_project_ids())::uuid[])
         and (task_id is null or not task_id = any ((select private.hidden_task_ids())::uuid[])));
