// A program linked with an empty and a relative RUNPATH entry, which
// runpath_check.sh must find.
int main()
{
    return 0;
}
