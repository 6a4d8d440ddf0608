-- A recorded merge keeps the commit it delivered and the branch it went
-- into; a later merge replaces both, and a merge kept open (no finalize)
-- records them without marking the task merged.
begin;
select * from no_plan();

select tests.new_user('alice');
select tests.new_account('Alfa', 'alice');
select tests.act_as('alice');
create temporary table ids as select create_project('Sito', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
create temporary table made as
select create_task_atomic(tests.account('Alfa'), (select project from ids), null, '{"name": "Primo", "status": "backlog"}');
select tests.act_as_operator();
update tasks set git_branch = 'task-1', git_head_commit = 'h1' where name = 'Primo';

create function pg_temp.delivery() returns text language sql stable as $$
  select concat_ws('/', git_head_commit, git_merged_source_commit, git_merged_target_branch,
                   (git_merged_at is not null)::text)
  from tasks where name = 'Primo'
$$;

select is(pg_temp.delivery(), 'h1/false', 'a task never merged has no delivery');
select tests.allowed('alice', $$select record_task_git_merge(tests.account('Alfa'),
  (select id from tasks where name = 'Primo'), 'task-1', 'develop', 'h1', 't1', 'h1', false)$$, 'a merge kept open');
select is(pg_temp.delivery(), 'h1/h1/develop/false', 'an open merge records what went where, not merged yet');
select tests.allowed('alice', $$select record_task_git_merge(tests.account('Alfa'),
  (select id from tasks where name = 'Primo'), 'task-1', 'main', 'h2', 't2', 'h1', true)$$, 'a final merge');
select is(pg_temp.delivery(), 'h2/h2/main/true', 'the final merge replaces the delivery and marks the task merged');
select tests.allowed('alice', $$select record_task_git_merge(tests.account('Alfa'),
  (select id from tasks where name = 'Primo'), 'task-1', 'main', null, 't3', 'h2', true)$$, 'a merge without a source commit');
select is(pg_temp.delivery(), 'h2/h2/main/true', 'without a source commit the head the task has is the one delivered');

select * from finish();
rollback;
